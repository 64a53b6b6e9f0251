// One deal as the list shows it: picture, bold title (with the 新 badge while unread), grey date
// and two picture buttons for the deal's page and its purchase link. An entry owns its four UI
// library texts and its picture; the three button and badge pictures are shared by all entries.
// Threads: user-interface thread only (the UI library and the pictures live there).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "DealItem.h"
#include "DealPicture.h"
#include "ListLayout.h"

class UiPicture;
class UiText;

// One text of an entry, at (x, y) relative to the entry's top-left corner.
struct TextItem {
    UiText* text = nullptr;  // made by the UI library's root; null only without a root
    int owned = 0;           // non-zero: destroyed with the item. Always set for entry texts.
    int x = 0;
    int y = 0;
};

// A text whose markup is a clickable picture, and the link it opens.
struct LinkItem : TextItem {
    std::string url;  // the deal's stored bytes
};

// What a click on one of an entry's buttons does; called by the UI library on the user-interface
// thread with the clicked LinkItem, which stays valid for the call only.
using LinkClickFn = std::function<void(const LinkItem& link)>;

// The pictures all entries share, made once from IMAGE 134, 133 and 135 and kept by the UI
// library's root for its life. Null before CreateSharedEntryPictures.
extern UiPicture* g_detailsButtonPic;
extern UiPicture* g_buyButtonPic;
extern UiPicture* g_newBadgePic;

// Makes the three shared pictures once per UI root. False without a root (no QApplication).
// A picture whose resource is missing stays empty and its markup shows nothing.
bool CreateSharedEntryPictures();

struct ListEntry {
    // Four new, empty, owned texts at (0, 0), empty links, no picture, an all-zero rect.
    ListEntry();
    // Four new texts carrying the source's markups, positions and links, the same rect, its own
    // clone of the picture, and the click handler registered on the copy's own links.
    ListEntry(const ListEntry& other);
    ListEntry& operator=(const ListEntry&) = delete;
    // Frees the picture, then the texts (buy link, details link, date, title).
    ~ListEntry();

    // The entry's height: the bottom of its rect.
    int Height() const { return rect.bottom; }

    TextItem title;
    TextItem date;
    LinkItem detailsLink;
    LinkItem buyLink;
    // Null when even the default picture failed. Read from its file only when asked about; the
    // list draws it through its ThumbnailCache.
    std::unique_ptr<DealPicture> picture;
    int pictureX = 0;
    int pictureY = 0;
    ListRect rect;
    LinkClickFn onLinkClicked;  // registered on both link texts; empty: the buttons stay inert

    // What the entry was built from (EntryKey of the deal): a rebuild keeps an entry whose deal
    // would build it the same, instead of making it again.
    std::string key;
    // The picture file as it was when the list first drew the entry after the last rebuild (a
    // ThumbnailCache key; empty when there was nothing to draw). The entry keeps showing that
    // picture until the next rebuild, as one decoded then would. `shownResolved` is set once the
    // list drew the entry since the last rebuild.
    std::string shownKey;
    bool shownResolved = false;
};

// Everything of `deal` that BuildEntry reads, in one text: two deals with equal keys give equal
// entries (markups, positions, links, picture file).
std::string EntryKey(const DealItem& deal);
// The same into `key`, reusing its room.
void MakeEntryKey(const DealItem& deal, std::string& key);

// The title markups (unread with the badge and line spacing 5, read with spacing 8), the date,
// the two buttons.
inline constexpr char16_t kUnreadTitleMarkup[] =
    u"/a,p=%d/ /font, font_height=14, font_bold=1, c=0x333333, line_space=5, line_width=%d/%s";
inline constexpr char16_t kReadTitleMarkup[] =
    u"/font, font_height=14, font_bold=1, c=0x333333, line_space=8, line_width=%d/%s";
inline constexpr char16_t kDateMarkup[] =
    u"/font, font_height=14, line_space=3, line_width=%d, c=0x666666/%s";
inline constexpr char16_t kButtonMarkup[] = u"/a, p4=%d/";

// Fills a freshly constructed `entry` from `deal`: markups from the deal's texts (widened with the
// narrow charset and escaped for markup), positions on the measured heights, the links, the
// deal's picture (or the default one) and the height. `onClick` is registered on both buttons.
void BuildEntry(const DealItem& deal, ListEntry& entry, LinkClickFn onClick);
