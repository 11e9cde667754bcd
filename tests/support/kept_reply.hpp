// For the benchmark programs that fill the reply memory once before timing: a
// fake JSON reply that stays fresh for every read that follows.
#pragma once
#include "tests/support/http_fake.hpp"

#include <string>
#include <utility>

namespace vantrel::test {

// Expires far ahead of the frozen test clock, so the reply memory serves every read.
inline FakeReply kept_json(std::string body) {
    return FakeReply::json(200, std::move(body)).with_header("Expires", "Thu, 31 Dec 2099 10:00:00 GMT");
}

}  // namespace vantrel::test
