// A loopback ESI for the character summary and its pages: the eleven routes a
// pilot's summary reads with bodies in ESI's own form (one full pilot to start
// from, changed route by route), the names route with ESI's 404 for a list that
// holds an unknown id, one system and no structure that answer. None of the
// replies may be kept, so every read is a request the fake counts.
#pragma once
#include "core/storage/characters_file.hpp"
#include "tests/support/http_fake.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::test {

// The routes after "/characters/{id}", in the order the summary reads them.
inline constexpr std::array<std::string_view, 11> kSummaryRoutes = {
    "", "/online", "/wallet", "/location", "/ship", "/mail/labels", "/skills", "/attributes", "/skillqueue",
    "/clones", "/implants"};

inline constexpr int64_t kJitaSystem = 30000142;        // named by /universe/systems
inline constexpr int64_t kBrokenSystem = 30002187;      // /universe/systems fails
inline constexpr int64_t kJitaStation = 60003760;
inline constexpr int64_t kLockedStructure = 1035466617946;   // 403 for everyone
inline constexpr int64_t kUnknownId = 99999999;         // ESI's names route knows nothing of it

struct PilotReplies {
    int64_t id = 0;
    std::map<std::string, FakeReply, std::less<>> routes;   // by the suffix of kSummaryRoutes
};

// A stored pilot whose access token is good for decades: no refresh is ever asked.
core::Character pilot_record(int64_t id, std::string name, std::string account = "Main", std::string role = "");

// ESI's error reply: {"error": text}.
FakeReply esi_error(int status, std::string_view text);

// "2024-05-06T12:34:56Z" of whole Unix seconds.
std::string esi_time(double unix_seconds);

// A pilot with everything set, as of `now`: in Jita IV - Moon 4 with a u'...'
// ship name, a wallet of 1,234,567,890 ISK written as an integer, 12 unread
// mails, 1,234,567 unallocated SP, one remap, four skills (one unknown to ESI's
// names), a queue of one finished, ten future (the last 30.4 minutes from now)
// and one undated entry, a home, two jump clones (one in a locked structure)
// and three implants.
PilotReplies full_pilot(int64_t id, double now);

// Every route answering `status` with ESI's error body.
PilotReplies failing_pilot(int64_t id, int status);

// The pilot's routes on the fake ("/characters/{id}{suffix}"); a suffix the
// pilot lacks stays unanswered (the fake's 404).
void serve_pilot(HttpFake& fake, const PilotReplies& pilot);

// The public routes the summary names things through: POST /universe/names over
// the names below, GET /universe/systems/{kJitaSystem}, a 500 for kBrokenSystem
// and a 403 for kLockedStructure.
void serve_universe(HttpFake& fake);
const std::map<int64_t, std::string>& esi_known_names();

}  // namespace vantrel::test
