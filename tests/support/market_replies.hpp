// What the market tests' ESI fakes answer with: a reply ESI marks as already
// out of date (so only the program's own caches can spare a request), the
// value of one query key of a request, and the trade hubs' books and histories
// of one item kept fresh. The market readers' and pages' tests and the item
// view's benchmark use them.
#pragma once
#include "tests/support/http_fake.hpp"

#include <string>
#include <string_view>

namespace vantrel::test {

FakeReply expired_json(int status, std::string body);

// The value of `key` in the request's query; `missing` when it isn't there.
std::string query_value(const FakeRequest& req, std::string_view key, std::string missing = "");

// For Tritanium (34) at every trade hub: forty orders at the hub's station, half
// of them buyers, and 400 days of history up to the day of `now` in the hub's
// region, each reply fresh far past the frozen test clock.
void reply_hub_books_and_histories(HttpFake& esi, double now);

}  // namespace vantrel::test
