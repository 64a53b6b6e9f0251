// One deal as the feed gives it and the store keeps it, and the dates that order deals.
// Plain values: copied freely between the store, the worker, the list and the popup.
#pragma once

#include <string>

// Ten narrow texts, named after the database columns. Title and description are in the narrow
// charset; the addresses and the date keep the feed's bytes. Empty `msg_top` is unread, "1" read.
struct DealItem {
    std::string msg_picurl;  // picture address from the feed; the cached file's path once stored
    std::string msg_url;     // the deal's page
    std::string msg_type;    // never filled
    std::string msg_id;      // never filled; stored empty
    std::string msg_title;
    std::string msg_desc;        // plain-text description; only travels with queued deals
    std::string msg_date;        // normalised publication date, e.g. "Tue, 11 09 2012 10:20:30 "
    std::string msg_categories;  // never filled
    std::string msg_buyurl;      // the purchase link
    std::string msg_top;         // read mark

    bool operator==(const DealItem&) const = default;
};

// Year, month, day, hour, minute, second of a normalised date; what cannot be read is 0.
struct DealDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const DealDate&) const = default;
};

// Reads "<weekday> <day> <month> <year> <h>:<m>:<s>"; an empty or malformed text gives zeros
// for what it lacks.
DealDate ReadDealDate(const std::string& text);

// True when a's date is strictly earlier than b's; of equal dates neither is earlier.
bool EarlierThan(const DealItem& a, const DealItem& b);
