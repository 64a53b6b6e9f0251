// Turns the deals feed, an RSS document in UTF-8, into DealItem records: the date rewritten into
// the form ReadDealDate reads, title and content converted to the narrow charset, and the picture
// address, buy address and plain-text description cut from the content. No Qt, no I/O; pure
// functions that any thread may call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DealItem.h"

class TiXmlElement;

// The deals of rss/channel/item, in document order, owned by the caller. Parse errors are not
// examined: a document cut off in the middle gives the items read before the cut. An empty text,
// or a document without rss or channel, gives an empty list. Items whose date has an unknown month
// word are left out. A document nested deeper than 256 elements is read up to that point, as if
// it had been cut off there (deeper nesting would overflow the parser's stack).
std::vector<DealItem> ParseFeed(const std::string& text);

// One item element: date, content, link and title. Nothing when the item has a pubDate whose
// month word is not recognised; missing elements leave their fields empty.
std::optional<DealItem> ParseItem(const TiXmlElement& item);

// Rewrites an RSS date in place: cuts it before the first '+' (the blank in front of the zone
// stays) and replaces the month word "Jan".."Dec" (case matters) by "01".."12", so that
// "Tue, 11 Sep 2012 10:20:30 +0800" becomes "Tue, 11 09 2012 10:20:30 ". False when the month word
// is not recognised; two blanks in a row where the month word starts leave the text as it is and
// count as recognised.
bool NormalizePubDate(std::string& text);

// Fills msg_picurl, msg_buyurl and msg_desc of `item` from the (converted) content. The picture
// address is the first "http://" or "https://" inside the quotes after the first "img src="; the
// buy address the same inside the quotes after the first "href"; the description, only when both
// were found, is the content with its markup tags removed. Fields not found stay as they were.
void CutContent(const std::string& content, DealItem& item);

// The content with every "<...>" tag removed, from the left, for as long as a '<' is left: stops
// when the first '>' comes before the first '<', and drops everything from a '<' that has no '>'.
std::string StripMarkup(const std::string& content);

// UTF-8 to the narrow charset (through UTF-16); characters the charset cannot hold become '?'.
std::string Utf8ToAnsi(const std::string& utf8);
