#include "FeedParser.h"

#include <tinyxml.h>

#include <algorithm>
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

// TinyXML builds and frees nested elements recursively, so a document nested deep enough (some
// 100,000 levels) overflows the worker's stack and ends the client. No feed comes near this limit:
// an item's fields sit at depth 4.
constexpr int kMaxNesting = 256;
// TinyXML looks for a duplicate among a tag's attributes one by one, so a tag with tens of
// thousands of them takes minutes, during which the worker can neither poll nor stop. A feed's
// tags have a handful.
constexpr int kMaxAttributes = 64;
// Zero bytes after the text given to TinyXML: more than the longest UTF-8 sequence it skips.
constexpr size_t kParsePadding = 8;

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The position just after the first `end` at or after `from`, or npos.
size_t SkipPast(const std::string& text, size_t from, std::string_view end) {
    const size_t found = text.find(end, from);
    return found == std::string::npos ? found : found + end.size();
}

// The '>' that ends a tag whose name starts at `from`, not counting one inside quotes; or npos.
// `attributes` gets the number of '=' outside quotes before it.
size_t TagEnd(const std::string& text, size_t from, int& attributes) {
    attributes = 0;
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            ++attributes;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// Where the element nesting of `text` first goes deeper than kMaxNesting, or a tag first has more
// than kMaxAttributes attributes; npos when neither happens. The document is then parsed up to
// there, as if the transfer had been cut off at that point. Each construct ends where TinyXML
// ends it or earlier (an earlier end can only count more), so no nesting goes unseen.
size_t NestingLimitCut(const std::string& text) {
    int depth = 0;
    for (size_t pos = text.find('<'); pos != std::string::npos; pos = text.find('<', pos)) {
        const std::string_view rest = std::string_view(text).substr(pos);
        if (rest.starts_with("<!--")) {
            pos = SkipPast(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = SkipPast(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            // TinyXML ends a declaration or processing instruction at a '>', not at "?>".
            pos = SkipPast(text, pos + 2, ">");
        } else if (rest.starts_with("<!")) {
            pos = SkipPast(text, pos + 2, ">");
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            pos = SkipPast(text, pos + 2, ">");
        } else if (rest.size() > 1 && IsNameStart(rest[1])) {
            int attributes = 0;
            const size_t end = TagEnd(text, pos + 1, attributes);
            if (end == std::string::npos) break;
            if (attributes > kMaxAttributes) return pos;
            if (text[end - 1] != '/' && ++depth > kMaxNesting) return pos;
            pos = end + 1;
        } else {
            ++pos;
        }
        if (pos == std::string::npos) break;
    }
    return std::string::npos;
}

}  // namespace

std::vector<DealItem> ParseFeed(const std::string& text) {
    std::vector<DealItem> items;
    TiXmlDocument document;
    // Errors are not examined: whatever was built is walked. TinyXML steps over a whole UTF-8
    // sequence on its lead byte, so a text ending in a cut-off sequence takes it past the
    // terminator: a few more zero bytes keep every read inside the buffer.
    const size_t cut = NestingLimitCut(text);
    std::string input(text, 0, cut);
    input.append(kParsePadding, '\0');
    document.Parse(input.c_str());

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
