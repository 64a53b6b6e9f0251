#include "FeedParser.h"

#include <tinyxml.h>

#include <array>
#include <string_view>

#include "NarrowText.h"

namespace {

// The value of the element's first child when that child is text (CDATA included), else "".
std::string ElementText(const TiXmlElement* element) {
    if (!element) return "";
    const TiXmlNode* first = element->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    return text ? text->ValueStr() : std::string();
}

std::string ChildText(const TiXmlElement& parent, const char* name) {
    return ElementText(parent.FirstChildElement(name));
}

// Positions as signed numbers, -1 for "not found", so that a search after a failed search
// starts at the beginning of the text.
long FindFrom(const std::string& text, std::string_view what, long from) {
    const size_t found = text.find(what, static_cast<size_t>(from < 0 ? 0 : from));
    return found == std::string::npos ? -1 : static_cast<long>(found);
}

// The first "http://" or "https://" at or after `from`, or npos.
size_t FindAddress(const std::string& text, size_t from) {
    return std::min(text.find("http://", from), text.find("https://", from));
}

// The address that starts in the quotes found from `start`: the text from the first http(s)://
// after the opening quote up to the closing quote. False when a quote is missing or the address
// does not start before the closing quote.
bool QuotedAddress(const std::string& text, size_t start, std::string& address) {
    const size_t open = text.find('"', start);
    if (open == std::string::npos) return false;
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos) return false;
    const size_t from = FindAddress(text, open);
    if (from == std::string::npos || from > close) return false;
    address = text.substr(from, close - from);
    return true;
}

}  // namespace

std::vector<DealItem> ParseFeed(const std::string& text) {
    std::vector<DealItem> items;
    TiXmlDocument document;
    document.Parse(text.c_str());  // errors are not examined: walk what was built

    const TiXmlElement* rss = document.FirstChildElement("rss");
    const TiXmlElement* channel = rss ? rss->FirstChildElement("channel") : nullptr;
    if (!channel) return items;

    for (const TiXmlNode* node = channel->FirstChild("item"); node;
         node = node->NextSibling("item")) {
        const TiXmlElement* element = node->ToElement();
        if (!element) break;
        if (std::optional<DealItem> item = ParseItem(*element)) items.push_back(std::move(*item));
    }
    return items;
}

std::optional<DealItem> ParseItem(const TiXmlElement& item) {
    DealItem deal;
    if (const TiXmlElement* date = item.FirstChildElement("pubDate")) {
        deal.msg_date = ElementText(date);
        if (!NormalizePubDate(deal.msg_date)) return std::nullopt;
    }
    CutContent(Utf8ToAnsi(ChildText(item, "content:encoded")), deal);
    deal.msg_url = ChildText(item, "link");
    deal.msg_title = Utf8ToAnsi(ChildText(item, "title"));
    return deal;
}

bool NormalizePubDate(std::string& text) {
    const size_t plus = text.find('+');
    if (plus != std::string::npos) text.erase(plus);

    const long p1 = FindFrom(text, " ", 0);
    const long p2 = FindFrom(text, " ", p1 + 1);
    const long p3 = FindFrom(text, " ", p2 + 1);
    if (p3 == p2 + 1) return true;  // two blanks in a row: left as it is

    const size_t wordStart = static_cast<size_t>(p2 + 1);
    const size_t wordEnd = p3 < 0 ? text.size() : static_cast<size_t>(p3);
    const std::string_view word = std::string_view(text).substr(wordStart, wordEnd - wordStart);

    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (size_t m = 0; m < kMonths.size(); ++m) {
        if (word == kMonths[m]) {
            const char number[] = {static_cast<char>('0' + (m + 1) / 10),
                                   static_cast<char>('0' + (m + 1) % 10), '\0'};
            text.replace(wordStart, wordEnd - wordStart, number);
            return true;
        }
    }
    return false;
}

void CutContent(const std::string& content, DealItem& item) {
    const size_t image = content.find("img src=");
    if (image == std::string::npos) return;
    std::string picture;
    if (!QuotedAddress(content, image, picture)) return;
    item.msg_picurl = std::move(picture);

    const size_t link = content.find("href");
    if (link == std::string::npos) return;
    std::string buy;
    if (!QuotedAddress(content, link, buy)) return;
    item.msg_buyurl = std::move(buy);
    item.msg_desc = StripMarkup(content);
}

std::string StripMarkup(const std::string& content) {
    // Removing the first "<...>" again and again never leaves a '<' or '>' before the removed
    // tag, so one pass from left to right gives the same text in linear time.
    std::string result;
    size_t cursor = 0;
    for (;;) {
        const size_t open = content.find('<', cursor);
        if (open == std::string::npos) break;
        const size_t close = content.find('>', cursor);
        if (close != std::string::npos && close < open) break;  // the rest keeps its markup
        result.append(content, cursor, open - cursor);
        if (close == std::string::npos) return result;  // an open tag to the end: dropped
        cursor = close + 1;
    }
    result.append(content, cursor, std::string::npos);
    return result;
}

std::string Utf8ToAnsi(const std::string& utf8) { return WideToNarrow(Utf8ToWide(utf8)); }
