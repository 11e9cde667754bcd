// The gank watch at work among loopback peers, for the tests of its rounds, live
// feed, sweep and alerts: GankTestEnv's zKillboard and clock (ESI reads the same
// clock), a loopback ESI that keeps each owner's contact list and changes it as
// POST, PUT and DELETE ask, logging every write, the affiliation, names and
// killmail routes, a small star map around "Hub", pilots in the characters file,
// and the notices the watch shows. Everything is put back at the end.
//
//     test::GankWorld w;
//     w.add_pilot(2112000001, "Ann");
//     w.save_cfg(w.watching());
//     w.store_kill({1, w.ago(600), test::kHub, 1e6, {{91000001, 98100001, 0}}});
//     auto done = app::gank_watch_tick(false);
//     EXPECT_EQ(w.writes(), (std::vector<std::string>{"POST characters/2112000001 standing=-5 [91000001]"}));
#pragma once
#include "app/gankwatch/watch_hooks.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/killmail_rules.hpp"
#include "tests/support/gank_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

// The star map: Hub (0.9, region 10000001) with a line Hub-L2-L3-L4-L5 (1 to 4
// jumps, same region), a star of 38 systems one jump out (region 10000002) and a
// low-sec system (0.3, region 10000003) leading to Beyond (0.8, 2 jumps).
inline constexpr int64_t kHub = 30000001;
inline constexpr int64_t kL2 = 30000002, kL3 = 30000003, kL4 = 30000004, kL5 = 30000005;
inline constexpr int64_t kStarFirst = 30000101;
inline constexpr int64_t kStarCount = 38;
inline constexpr int64_t kLowSec = 30000201, kBeyond = 30000202;
inline constexpr int64_t kHubRegion = 10000001, kStarRegion = 10000002;

// Where the pilots are unless a test moves them.
inline constexpr int64_t kPilotCorp = 98000001, kPilotAlliance = 99000001;

struct Notice {
    std::string title, body, sound;
    bool operator==(const Notice&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Notice& n) {
        return os << "{" << n.title << " | " << n.body << " | " << n.sound << "}";
    }
};

class GankWorld {
public:
    explicit GankWorld(TempHome::Sealing sealing = TempHome::Sealing::TestSealer);
    ~GankWorld();
    GankWorld(const GankWorld&) = delete;
    GankWorld& operator=(const GankWorld&) = delete;

    static std::vector<std::string> contact_scopes();

    // The settings a watch around Hub has: on, 1 jump, live alerts within 3.
    domain::Cfg watching() const;
    void save_cfg(const domain::Cfg& cfg);
    domain::State state() const;
    void put_state(const domain::State& state);

    // A pilot in the characters file (written at once), in kPilotCorp and kPilotAlliance.
    core::Character& add_pilot(int64_t id, std::string name, std::vector<std::string> scopes = contact_scopes());
    void save_pilots();

    // What the affiliation route answers for an id; ids never set answer corporation
    // 98100000 + id % 100000 and no alliance. `missing` leaves the id out.
    void set_affiliation(int64_t id, int64_t corporation, int64_t alliance);
    void leave_out_affiliation(int64_t id);

    // An owner's contact list, by route owner: "characters/1", "corporations/98000001".
    void set_contacts(const std::string& owner, std::map<int64_t, double> contacts);
    std::map<int64_t, double> contacts(const std::string& owner) const;
    // The owner's contact list answers `status` from now on.
    void fail_contacts(const std::string& owner, int status);
    // The owner's next list read waits this long before it answers.
    void delay_next_read(const std::string& owner, std::chrono::milliseconds wait);
    // The nth write (1 = the first) of `method` to any contact list answers `status`.
    void fail_write(const std::string& method, int nth, int status);
    // Every contact write in order: "POST characters/1 standing=-10 [3 ids]" (ids listed
    // when there are at most 3), "PUT ...", "DELETE characters/1 [20 ids]".
    std::vector<std::string> writes() const;
    void clear_writes();
    // Requests to a route of the fake, by method and path.
    size_t esi_count(std::string_view method, std::string_view path) const { return esi.count(method, path); }

    // ESI's names route names every id "Pilot {id}" but 89,000,000 to 89,999,999,
    // which it doesn't know.

    // A killmail ESI keeps under /killmails/{id}/{hash}/.
    void serve_killmail(int64_t id, std::string_view hash, std::string body);

    // The time text `seconds` before the clock.
    std::string ago(double seconds) const;
    void store_kill(const domain::GankKill& kill);

    std::vector<Notice> notices() const;
    void set_in_empire_space(bool yes);

    GankTestEnv env;
    HttpFake esi;

private:
    struct Rule {
        std::string method;
        int nth;
        int status;
    };
    FakeReply contacts_reply(const std::string& owner, const FakeRequest& r);
    FakeReply write_reply(const std::string& owner, const FakeRequest& r);
    FakeReply affiliation_reply(const FakeRequest& r);
    FakeReply names_reply(const FakeRequest& r);
    void serve_owner(const std::string& owner);

    mutable std::mutex mu_;
    std::map<std::string, std::map<int64_t, double>> lists_;
    std::map<std::string, int> failing_lists_;
    std::map<std::string, std::chrono::milliseconds> delays_;
    std::map<int64_t, std::pair<int64_t, int64_t>> affiliations_;
    std::set<int64_t> unanswered_;
    std::vector<Rule> rules_;
    std::map<std::string, int> sent_;   // writes so far, by method
    std::vector<std::string> writes_;
    std::vector<Notice> notices_;
    bool in_empire_ = true;

    core::CharacterMap pilots_;
    core::EsiClock previous_esi_clock_;
    app::GankNotifier previous_notifier_;
    app::EmpireSpaceCheck previous_check_;
};

}  // namespace vantrel::test
