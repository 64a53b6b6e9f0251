/*
 * Builds and tears down the list's entries. The button and badge pictures are shared by all
 * entries and made once per UI root. Each entry owns four texts from construction. BuildEntry
 * formats them from a deal, places them by their measured sizes, and points the button clicks at
 * the entry's own LinkItems. MakeEntryKey gives the text that a rebuild compares to decide whether
 * an entry can be kept.
 */
#include "ListEntry.h"

#include "NarrowText.h"
#include "UiLibrary.h"

// Shared by every entry. They stay null until CreateSharedEntryPictures finds a UI root, and while
// null, PictureId gives 0.
UiPicture* g_detailsButtonPic = nullptr;
UiPicture* g_buyButtonPic = nullptr;
UiPicture* g_newBadgePic = nullptr;

namespace {

constexpr int kDetailsButtonImage = 134;
constexpr int kBuyButtonImage = 133;
constexpr int kNewBadgeImage = 135;

// The root the shared pictures were made by; a new root (a new application object) makes them
// again instead of leaving pointers into the old one.
UiRoot* g_pSharedPicturesRoot = nullptr;

// Only owned texts go back to the root, but the pointer is cleared either way, so a second call
// does nothing.
void DestroyText(TextItem& item) {
    if (item.owned && item.text) {
        if (UiRoot* root = GetUiRoot()) root->DestroyObject(item.text);
    }
    item.text = nullptr;
}

// A deal text widened with the narrow charset and made literal for markup.
std::u16string Escaped(const std::string& narrow) {
    // Without a root, the widened text is returned unescaped.
    UiRoot* root = GetUiRoot();
    const std::u16string wide = NarrowToWide(narrow);
    return root ? root->EscapeMarkup(wide, 1, 0) : wide;
}

int PictureId(const UiPicture* picture) { return picture ? picture->GetId() : 0; }
int WidthOf(const TextItem& item) { return item.text ? item.text->GetWidth() : 0; }
int HeightOf(const TextItem& item) { return item.text ? item.text->GetHeight() : 0; }

// A click on `link`'s text calls the entry's handler with that very LinkItem.
void RegisterClick(LinkItem& link, const LinkClickFn& onClick) {
    // The handler is keyed by the LinkItem's address, so a click reports whichever entry the link
    // lives in. A copied entry must register again against its own links.
    if (!link.text || !onClick) return;
    link.text->SetClickHandler(&link, [onClick](void* owner, UiText*, void*) {
        onClick(*static_cast<const LinkItem*>(owner));
    });
}

void CopyText(const TextItem& from, TextItem& to) {
    // Copies the markup into this entry's own text object rather than sharing the object. The
    // position is copied even when either text is missing.
    if (from.text && to.text) to.text->Format(u"%s", from.text->GetMarkup());
    to.x = from.x;
    to.y = from.y;
}

}  // namespace

bool CreateSharedEntryPictures() {
    UiRoot* root = GetUiRoot();
    // With no root, nothing is made and the caller gets false. Repeat calls for the same root make
    // nothing new.
    if (!root) return false;
    if (root == g_pSharedPicturesRoot) return true;
    auto make = [root](int number) {
        UiPicture* picture = root->CreatePicture();
        picture->Load(number);
        return picture;
    };
    g_detailsButtonPic = make(kDetailsButtonImage);
    g_buyButtonPic = make(kBuyButtonImage);
    g_newBadgePic = make(kNewBadgeImage);
    g_pSharedPicturesRoot = root;
    return true;
}

ListEntry::ListEntry() {
    for (TextItem* item :
         {&title, &date, static_cast<TextItem*>(&detailsLink), static_cast<TextItem*>(&buyLink)}) {
        item->text = NewUiText();
        item->owned = 1;
    }
}

// Makes fresh texts and clones the picture, so the copy and the original never destroy each
// other's objects.
ListEntry::ListEntry(const ListEntry& other) : ListEntry() {
    CopyText(other.title, title);
    CopyText(other.date, date);
    CopyText(other.detailsLink, detailsLink);
    detailsLink.url = other.detailsLink.url;
    CopyText(other.buyLink, buyLink);
    buyLink.url = other.buyLink.url;
    pictureX = other.pictureX;
    pictureY = other.pictureY;
    rect = other.rect;
    key = other.key;
    if (other.picture) picture = other.picture->Clone();
    onLinkClicked = other.onLinkClicked;
    RegisterClick(detailsLink, onLinkClicked);
    RegisterClick(buyLink, onLinkClicked);
}

ListEntry::~ListEntry() {
    picture.reset();
    DestroyText(buyLink);
    DestroyText(detailsLink);
    DestroyText(date);
    DestroyText(title);
}

void BuildEntry(const DealItem& deal, ListEntry& entry, LinkClickFn onClick) {
    // Runs first so the badge and button ids are real whenever a root exists.
    CreateSharedEntryPictures();

    if (entry.title.text) {
        // An empty msg_top marks an unread deal; its title carries the new badge.
        if (deal.msg_top.empty()) {
            entry.title.text->Format(kUnreadTitleMarkup, PictureId(g_newBadgePic), kEntryTextWidth,
                                     Escaped(deal.msg_title));
        } else {
            entry.title.text->Format(kReadTitleMarkup, kEntryTextWidth, Escaped(deal.msg_title));
        }
    }
    if (entry.date.text)
        entry.date.text->Format(kDateMarkup, kEntryTextWidth, Escaped(deal.msg_date));
    if (entry.detailsLink.text)
        entry.detailsLink.text->Format(kButtonMarkup, PictureId(g_detailsButtonPic));
    if (entry.buyLink.text) entry.buyLink.text->Format(kButtonMarkup, PictureId(g_buyButtonPic));

    // The layout needs the sizes of the texts formatted above, so formatting must come first.
    const EntryGeometry g =
        LayoutEntry(EntryMeasures{WidthOf(entry.title), HeightOf(entry.title), HeightOf(entry.date),
                                  WidthOf(entry.detailsLink), HeightOf(entry.detailsLink)});
    entry.title.x = g.titleX;
    entry.title.y = g.titleY;
    entry.date.x = g.dateX;
    entry.date.y = g.dateY;
    entry.detailsLink.x = g.detailsX;
    entry.detailsLink.y = g.detailsY;
    entry.detailsLink.url = deal.msg_url;
    entry.buyLink.x = g.buyX;
    entry.buyLink.y = g.buyY;
    entry.buyLink.url = deal.msg_buyurl;

    // The handler is moved into the entry before registering, so the clicks call the copy the
    // entry keeps.
    entry.onLinkClicked = std::move(onClick);
    RegisterClick(entry.detailsLink, entry.onLinkClicked);
    RegisterClick(entry.buyLink, entry.onLinkClicked);

    entry.pictureX = kEntryPictureX;
    entry.pictureY = kEntryPictureY;
    entry.picture = DeferDealPicture(deal);
    entry.rect = g.rect;
    entry.key = EntryKey(deal);
}

std::string EntryKey(const DealItem& deal) {
    std::string key;
    MakeEntryKey(deal, key);
    return key;
}

void MakeEntryKey(const DealItem& deal, std::string& key) {
    key.clear();
    // The extra 32 covers the read mark, five lengths and five colons.
    key.reserve(deal.msg_title.size() + deal.msg_date.size() + deal.msg_url.size() +
                deal.msg_buyurl.size() + deal.msg_picurl.size() + 32);
    // Keep this choice the same as the one in BuildEntry, or an entry changing between read and
    // unread would be kept with the wrong title.
    key += deal.msg_top.empty() ? 'u' : 'r';  // the markup knows only unread or read
    // Each field with its length first, so that no two different deals give the same text.
    for (const std::string* field :
         {&deal.msg_title, &deal.msg_date, &deal.msg_url, &deal.msg_buyurl, &deal.msg_picurl}) {
        // For example, an unread deal with title "ab" and every other field empty gives
        // "u2:ab0:0:0:0:".
        key += std::to_string(field->size());
        key += ':';
        key += *field;
    }
}
