/*
 * Pins down how an ESI failure is worded and classified, and how long the client pauses when reply
 * headers report a limit running low. The wording and classification tests build errors through
 * the two factory functions and compare the results with tables. The header tests pass replies to
 * esi_rate_headers under a fake clock, then read back the sleeps it asked for. The last one also
 * captures the log, since an oversized wait must be both shortened and reported.
 */
#include "core/esi/esi_error.hpp"

#include "core/storage/logger.hpp"
#include "tests/support/fake_esi_clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

// The status picks the sentence, and the bracketed part adds status, path and detail. Status 0
// means no reply came, unless the path is empty too: then the detail is the whole text. The cases
// at 599 and 600 mark the end of the server-problem range.
TEST(EsiError, TextFormNamesTheStatusPathAndDetail) {
    struct Case { EsiError e; std::string want; };
    const Case cases[] = {
        {esi_failure_new(0, "/status/", "Couldn't connect to server"),
         "EVE's servers can't be reached [0 /status/: Couldn't connect to server]"},
        {esi_failure_message("", "The contact on EVE access has characters that can't be sent."),
         "The contact on EVE access has characters that can't be sent."},
        {esi_failure_message("/markets/prices", "retries exhausted"),
         "EVE's servers can't be reached [0 /markets/prices: retries exhausted]"},
        {esi_failure_new(401, "/characters/1/wallet/", "token is expired"),
         "EVE didn't accept this pilot's login (Update on EVE, on EVE access, renews it) "
         "[401 /characters/1/wallet/: token is expired]"},
        {esi_failure_new(403, "/characters/1/assets/", "forbidden"),
         "EVE doesn't allow this pilot to see that [403 /characters/1/assets/: forbidden]"},
        {esi_failure_new(404, "/universe/types/0/", "Type not found"),
         "EVE has no such record [404 /universe/types/0/: Type not found]"},
        {esi_failure_new(420, "/a", "x"), "EVE asked the app to slow down; it tries again by itself [420 /a: x]"},
        {esi_failure_new(429, "/a", "x"), "EVE asked the app to slow down; it tries again by itself [429 /a: x]"},
        {esi_failure_new(500, "/a", "x"), "EVE's servers have a problem; try again in a few minutes [500 /a: x]"},
        {esi_failure_new(599, "/a", "x"), "EVE's servers have a problem; try again in a few minutes [599 /a: x]"},
        {esi_failure_new(418, "/a", "x"), "EVE refused the request [418 /a: x]"},
        {esi_failure_new(600, "/a", "x"), "EVE refused the request [600 /a: x]"},
        {esi_failure_new(400, "/a", "bad"), "EVE refused the request [400 /a: bad]"},
        // A status-0 failure whose path is empty shows its detail only; a non-zero one never does.
        {esi_failure_new(503, "", "down"), "EVE's servers have a problem; try again in a few minutes [503 : down]"},
    };
    for (const auto& c : cases) EXPECT_EQ(esi_error_text(c.e), c.want);
    EXPECT_TRUE(esi_failure_new(500, "/a", "x").extra.empty());
}

// A plain 500 is an answer from the server itself, so it doesn't count as unreachable, while 502,
// 503 and 504 do. Status 0 counts only with a path, the same split the text form makes.
TEST(EsiError, UnreachableMeansNoReplyOrAGatewayStatus) {
    struct Case { EsiError e; bool want; };
    const Case cases[] = {
        {esi_failure_new(0, "/status/", "timeout"), true},
        {esi_failure_message("", "CCP asks for a contact"), false},
        {esi_failure_new(500, "/a", ""), false},
        {esi_failure_new(502, "/a", ""), true},
        {esi_failure_new(503, "/a", ""), true},
        {esi_failure_new(504, "/a", ""), true},
        {esi_failure_new(404, "/a", ""), false},
        {esi_failure_new(420, "/a", ""), false},
    };
    for (const auto& c : cases) EXPECT_EQ(esi_error_is_unreachable(c.e), c.want) << esi_error_text(c.e);
}

// Keeps the names as written, so the mixed-case rows below also show that header lookup ignores
// case.
HttpHeaders headers(std::initializer_list<std::pair<const char*, const char*>> list) {
    HttpHeaders h;
    for (auto [n, v] : list) h.add(n, v);
    return h;
}

TEST(EsiRateHeaders, PausesAsTheLimitHeadersAsk) {
    // The wanted list holds the sleeps in seconds, in order; an empty one means no pause. Error
    // limit: a remainder under 10 waits for the reset plus one second, so 12 gives 13, and -5
    // counts as 0 and gives 1. Rate limit: a remainder under 5 waits for retry-after, at least 1
    // second, or 15 when that is absent or unreadable. With both low the two pauses follow each
    // other, 21 then 3.
    struct Case { const char* what; HttpHeaders h; std::vector<double> want; };
    const Case cases[] = {
        {"error limit low", headers({{"X-Esi-Error-Limit-Remain", "9"}, {"X-Esi-Error-Limit-Reset", "12"}}), {13}},
        {"negative reset", headers({{"x-esi-error-limit-remain", "9"}, {"x-esi-error-limit-reset", "-5"}}), {1}},
        {"fractional reset", headers({{"x-esi-error-limit-remain", "0"}, {"x-esi-error-limit-reset", "2.5"}}), {3.5}},
        {"remain 10", headers({{"x-esi-error-limit-remain", "10"}, {"x-esi-error-limit-reset", "12"}}), {}},
        {"no reset", headers({{"x-esi-error-limit-remain", "3"}}), {}},
        {"unreadable reset", headers({{"x-esi-error-limit-remain", "3"}, {"x-esi-error-limit-reset", "soon"}}), {}},
        {"unreadable remain", headers({{"x-esi-error-limit-remain", "few"}, {"x-esi-error-limit-reset", "12"}}), {}},
        {"infinite remain", headers({{"x-esi-error-limit-remain", "-inf"}, {"x-esi-error-limit-reset", "12"}}), {}},
        {"rate low, no retry-after", headers({{"x-ratelimit-remaining", "4"}}), {15}},
        {"rate low, short retry-after", headers({{"x-ratelimit-remaining", "4"}, {"retry-after", "0.3"}}), {1}},
        {"rate low, retry-after 7", headers({{"x-ratelimit-remaining", "4"}, {"Retry-After", "+7"}}), {7}},
        {"rate low, bad retry-after", headers({{"x-ratelimit-remaining", "4"}, {"retry-after", "later"}}), {15}},
        {"rate low, NaN retry-after", headers({{"x-ratelimit-remaining", "0"}, {"retry-after", "nan"}}), {15}},
        {"rate 5", headers({{"x-ratelimit-remaining", "5"}, {"retry-after", "30"}}), {}},
        {"rate unreadable", headers({{"x-ratelimit-remaining", " 4"}}), {}},
        {"both low",
         headers({{"x-esi-error-limit-remain", "1"}, {"x-esi-error-limit-reset", "20"},
                  {"x-ratelimit-remaining", "2"}, {"retry-after", "3"}}),
         {21, 3}},
        {"retry-after alone", headers({{"retry-after", "30"}}), {}},
    };
    for (const auto& c : cases) {
        // A new clock for each row keeps its sleeps apart from those of earlier rows.
        test::FakeEsiClock clock;
        esi_rate_headers(c.h);
        EXPECT_EQ(clock.sleeps(), c.want) << c.what;
    }
}

// The cap applies to each header separately, so two oversized values give two sleeps of 900
// seconds and two warnings, not one shared limit.
TEST(EsiRateHeaders, AbsurdWaitsAreBoundedToFifteenMinutesAndLogged) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so the previous sink has to be back before
    // this test returns.
    auto prev = set_log_sink([&](Level level, std::string_view target, std::string_view msg) {
        lines.push_back(fmt::format("{} {}: {}", level_name(level), target, msg));
    });
    test::FakeEsiClock clock;
    esi_rate_headers(headers({{"x-esi-error-limit-remain", "0"}, {"x-esi-error-limit-reset", "1e300"},
                              {"x-ratelimit-remaining", "0"}, {"retry-after", "86400"}}));
    set_log_sink(prev);
    EXPECT_EQ(clock.sleeps(), (std::vector<double>{900, 900}));
    EXPECT_EQ(lines, (std::vector<std::string>{
        "WARN vantrel_core::esi: ESI's x-esi-error-limit-reset header asked for a wait of 1e+300 seconds; "
        "waiting 15 minutes instead",
        "WARN vantrel_core::esi: ESI's retry-after header asked for a wait of 86400 seconds; "
        "waiting 15 minutes instead",
    }));
}

}  // namespace
}  // namespace vantrel::core
