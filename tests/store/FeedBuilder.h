// Builds RSS feed texts for tests: one item per FeedItem, content in CDATA as the site sends it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct FeedItem {
    std::string title;
    std::optional<std::string> pubDate;  // no pubDate element when empty
    std::string link;
    std::string content;  // no content:encoded element when empty
};

inline std::string BuildFeed(const std::vector<FeedItem>& items) {
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n"
        "<channel>\n<title>Dealvane</title>\n";
    for (const FeedItem& item : items) {
        feed += "<item>\n<title>" + item.title + "</title>\n<link>" + item.link + "</link>\n";
        if (item.pubDate) feed += "<pubDate>" + *item.pubDate + "</pubDate>\n";
        if (!item.content.empty())
            feed += "<content:encoded><![CDATA[" + item.content + "]]></content:encoded>\n";
        feed += "</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

// "Sat, 01 Dec 2012 <hour>:<minute>:00 +0800" and the form the store keeps it in.
inline std::string RssDate(int hour, int minute) {
    char text[64];
    std::snprintf(text, sizeof text, "Sat, 01 Dec 2012 %02d:%02d:00 +0800", hour, minute);
    return text;
}
inline std::string StoredDate(int hour, int minute) {
    char text[64];
    std::snprintf(text, sizeof text, "Sat, 01 12 2012 %02d:%02d:00 ", hour, minute);
    return text;
}

// Content with a picture, a buy link and a description, as the site writes it.
inline std::string DealContent(const std::string& picture, const std::string& buy,
                               const std::string& text) {
    return "<p><img src=\"" + picture + "\" /></p><p>" + text + " <a href=\"" + buy +
           "\">购买</a></p>";
}
