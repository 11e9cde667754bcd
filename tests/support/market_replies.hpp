// What the market tests' ESI fakes answer with: a reply ESI marks as already
// out of date (so only the program's own caches can spare a request) and the
// value of one query key of a request. The market readers' and pages' tests use them.
#pragma once
#include "tests/support/http_fake.hpp"

#include <string>
#include <string_view>

namespace vantrel::test {

FakeReply expired_json(int status, std::string body);

// The value of `key` in the request's query; `missing` when it isn't there.
std::string query_value(const FakeRequest& req, std::string_view key, std::string missing = "");

}  // namespace vantrel::test
