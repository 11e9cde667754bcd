#include "tests/support/market_replies.hpp"

namespace vantrel::test {

FakeReply expired_json(int status, std::string body) {
    return FakeReply::json(status, std::move(body))
        .with_header("Date", "Thu, 31 Dec 2026 10:00:00 GMT")
        .with_header("Expires", "Thu, 31 Dec 2026 10:00:00 GMT");
}

std::string query_value(const FakeRequest& req, std::string_view key, std::string missing) {
    const std::string& q = req.query;
    for (size_t at = 0; at <= q.size();) {
        size_t end = q.find('&', at);
        if (end == std::string::npos) end = q.size();
        const std::string_view pair = std::string_view(q).substr(at, end - at);
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=')
            return std::string(pair.substr(key.size() + 1));
        at = end + 1;
    }
    return missing;
}

}  // namespace vantrel::test
