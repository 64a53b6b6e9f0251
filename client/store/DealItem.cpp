#include "DealItem.h"

#include <cstdio>

DealDate ReadDealDate(const std::string& text) {
    DealDate date;
    // The weekday word is skipped; sscanf stops at the first field it cannot read.
    std::sscanf(text.c_str(), "%*s%d %d %d %d:%d:%d", &date.day, &date.month, &date.year,
                &date.hour, &date.minute, &date.second);
    return date;
}

bool EarlierThan(const DealItem& a, const DealItem& b) {
    return ReadDealDate(a.msg_date) < ReadDealDate(b.msg_date);
}
