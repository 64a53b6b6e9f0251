// The demo's deals: a catalogue of Chinese offers, their RSS feed and their pictures.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct DemoDeal {
    int number = 0;
    std::time_t published = 0;
    std::string title;        // UTF-8
    std::string description;  // UTF-8
    std::string price;        // "¥99"
    unsigned colour = 0;      // 0xRRGGBB of the picture
};

// Deal `number` of the catalogue, published at `published`.
DemoDeal MakeDemoDeal(int number, std::time_t published);

// The RSS document for `deals` (newest first), with addresses under `base` ("http://host:port").
std::string RenderFeed(const std::vector<DemoDeal>& deals, const std::string& base);

// A 240 x 240 JPEG of the deal's product card; empty when encoding failed.
std::string RenderPicture(const DemoDeal& deal);
