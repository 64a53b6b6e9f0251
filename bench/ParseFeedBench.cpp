// ParseFeed on large feeds: 1,000 and 5,000 items of the site's shape (Chinese title, CDATA
// content with a picture, a buy link and a paragraph of text), converted to UTF-8 and to GBK.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "FeedParser.h"
#include "NarrowText.h"

namespace {

std::string BuildLargeFeed(int items) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n<channel>\n"
        "<title>Dealvane 优惠</title>\n<link>https://www.dealvane.example/</link>\n";
    for (int n = 0; n < items; ++n) {
        const std::string id = std::to_string(100000 + n);
        char date[64];
        std::snprintf(date, sizeof date, "%s, %02d %s 2012 %02d:%02d:%02d +0800", "Tue", 1 + n % 28,
                      kMonths[n % 12], n % 24, n % 60, (n * 7) % 60);
        feed += "<item>\n<title>限时特价 第" + id + "号 九阳豆浆机 全场包邮 满199减100</title>\n";
        feed += "<link>https://www.dealvane.example/deal/" + id + "</link>\n";
        feed += std::string("<pubDate>") + date + "</pubDate>\n";
        feed += "<category>家电</category>\n<guid>https://www.dealvane.example/deal/" + id +
                "</guid>\n";
        feed += "<content:encoded><![CDATA[<p><img src=\"https://img.dealvane.example/" + id +
                ".jpg\" alt=\"商品图片\" /></p><p>京东 九阳 DJ13B 豆浆机 <strong>299元</strong> "
                "包邮，历史低价，支持七天无理由退货 &amp; 送杯子。</p><p><a href=\"https://buy."
                "dealvane.example/go/" +
                id + "\" target=\"_blank\">去购买</a></p>]]></content:encoded>\n</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

// The feed is built once, before the timed loop, and the narrow charset is forced before the loop,
// so only ParseFeed itself is measured.
void ParseFeedIn(benchmark::State& state, const char* charset) {
    const std::string feed = BuildLargeFeed(static_cast<int>(state.range(0)));
    ForceNarrowCharset(charset);
    size_t parsed = 0;
    for (auto _ : state) {
        // Each iteration parses the whole feed from scratch, and DoNotOptimize keeps the result
        // from being discarded.
        std::vector<DealItem> items = ParseFeed(feed);
        parsed = items.size();
        benchmark::DoNotOptimize(items);
    }
    ForceNarrowCharset("");
    // Only the last iteration's item count is checked: if any item is lost, the run is reported as
    // an error instead of a time. The item and byte counters let the output show per-item and
    // per-byte rates.
    if (parsed != static_cast<size_t>(state.range(0))) state.SkipWithError("items lost");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(feed.size()));
}

void BM_ParseFeedUtf8(benchmark::State& state) { ParseFeedIn(state, "UTF-8"); }
void BM_ParseFeedGbk(benchmark::State& state) { ParseFeedIn(state, "GBK"); }

// The argument is the item count handed to BuildLargeFeed through state.range(0).
BENCHMARK(BM_ParseFeedUtf8)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFeedGbk)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
