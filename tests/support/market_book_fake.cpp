/*
 * Builds order pages as JSON text from a pseudo-random sequence and serves them from memory.
 * FakeOrderBook generates its pages up front, so a request only parses its page number, picks the
 * stored text and adds the headers.
 */
#include "tests/support/market_book_fake.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>

namespace vantrel::test {
namespace {

// A query without a page means page 1; a value that isn't a number reads as 0, which the route
// answers with its 404.
int page_of(std::string_view query) {
    auto at = query.find("page=");
    return at == std::string_view::npos ? 1 : std::atoi(std::string(query.substr(at + 5)).c_str());
}

}  // namespace

std::string fake_order_page(int page, int orders_per_page) {
    static constexpr std::string_view kRanges[] = {"region", "station", "solarsystem", "1", "2", "3", "5", "10", "20", "40"};
    static constexpr int kDurations[] = {90, 30, 14, 7, 3, 1, 365};
    static constexpr int64_t kLocations[] = {60003760, 60003760, 60003760, 1035466617946, 60002959, 60004588};
    // Each page seeds its own sequence, so its values don't depend on the pages made before it.
    // The seed must not be zero: the xorshift below would then yield only zeros.
    uint64_t seed = 0x9E3779B97F4A7C15ull * uint64_t(page + 1);
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string body;
    body.reserve(size_t(orders_per_page) * 260);
    body += '[';
    for (int i = 0; i < orders_per_page; ++i) {
        const uint64_t r = next();
        const bool buy = r % 3 == 0;
        const int64_t total = int64_t(1 + next() % 5'000'000);
        // Ids run on across pages: at 1000 orders a page, page 1 starts at 6800001000 and page 2
        // at 6800002000. The remaining volume is drawn from 1 to the total, so it never exceeds
        // it.
        body += fmt::format(
            R"({}{{"duration":{},"is_buy_order":{},"issued":"2026-08-{:02}T{:02}:{:02}:{:02}Z","location_id":{},)"
            R"("min_volume":1,"order_id":{},"price":{:.2f},"range":"{}","system_id":30000142,)"
            R"("type_id":{},"volume_remain":{},"volume_total":{}}})",
            i ? "," : "", kDurations[r % 7], buy ? "true" : "false", 1 + next() % 28, next() % 24, next() % 60,
            next() % 60, kLocations[next() % 6], 6'800'000'000LL + int64_t(page) * orders_per_page + i,
            double(next() % 100'000'000) / 100.0 + 0.01, kRanges[next() % 10], 18 + next() % 60000,
            1 + next() % uint64_t(total), total);
    }
    body += ']';
    return body;
}

FakeOrderBook::FakeOrderBook(int page_count, int per_page) : orders_per_page(size_t(per_page)) {
    for (int p = 1; p <= page_count; ++p) {
        pages.push_back(fake_order_page(p, per_page));
        bytes += pages.back().size();
    }
}

void serve_order_book(HttpFake& fake, std::string route, const FakeOrderBook& book) {
    // The handler keeps a reference, so the book must outlive the route; ServedOrderBook declares
    // its book before the fake for that.
    fake.on("GET", std::move(route), [&book](const FakeRequest& req) {
        const int page = page_of(req.query);
        if (page < 1 || size_t(page) > book.pages.size()) return FakeReply::json(404, R"({"error":"no such page"})");
        return FakeReply::json(200, book.pages[size_t(page - 1)])
            .with_header("X-Pages", std::to_string(book.pages.size()))
            .with_header("ETag", fmt::format("\"book-{}\"", page))
            .with_header("Date", "Mon, 17 Aug 2026 09:00:00 GMT")
            .with_header("Expires", "Mon, 17 Aug 2026 09:05:00 GMT");
    });
}

ServedOrderBook::ServedOrderBook(int pages, int orders_per_page, std::string route)
    : book(pages, orders_per_page) {
    serve_order_book(fake, std::move(route), book);
    client = core::esi_client().value();
}

}  // namespace vantrel::test
