// A hub-sized order book as ESI sends it (pages of orders with the spread of
// values The Forge's book has) and the loopback fake's route that serves it
// page by page with X-Pages, an entity tag and five minutes of life. The
// paging and order-book benchmarks read it through ServedOrderBook.
#pragma once
#include "core/esi/esi_client.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

struct FakeOrderBook {
    std::vector<std::string> pages;   // page n is pages[n - 1]
    size_t bytes = 0;
    size_t orders_per_page = 0;
    FakeOrderBook(int pages, int orders_per_page);
};

// Page `page` (from 1) of a book: the same bytes for the same page every time.
std::string fake_order_page(int page, int orders_per_page);

// Answers GET `route` with the book's pages; a page past the last is a 404.
void serve_order_book(HttpFake& fake, std::string route, const FakeOrderBook& book);

// A benchmark's world: the book served at `route` by a fake that ESI requests
// go to, in a test home, and an anonymous client.
struct ServedOrderBook {
    FakeOrderBook book;
    HttpFake fake;
    EsiTempHome env{fake.base_url()};
    core::EsiClient client;
    ServedOrderBook(int pages, int orders_per_page, std::string route);
};

}  // namespace vantrel::test
