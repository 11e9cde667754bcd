// The notifier's passes against a loopback ESI (skill queues, recent killmails,
// killmail bodies), with the market checks, the read-mark keys, the clock and
// the notice sink held by the test.
#include "app/notices/notifier.hpp"

#include "app/notices/notify_state.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "platform/toast.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAnn = 90000001, kBob = 90000002, kCat = 90000003;
constexpr int64_t kStranger = 95000000;
// The quarter second is exact in a double, so the stored times can be compared as text.
constexpr double kStart = 1'700'000'000.25;   // 2023-11-14T22:13:20.25Z
constexpr std::string_view kTraining = R"([{"skill_id":3300,"finish_date":"2099-01-01T00:00:00Z"}])";
// An entry without a finish date counts as a paused queue, while an empty list counts as an empty
// one.
constexpr std::string_view kPaused = R"([{"skill_id":3300}])";

struct Shown {
    std::string title, body, sound;
    bool operator==(const Shown&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
        return os << "{" << s.title << " | " << s.body << " | " << s.sound << "}";
    }
};

// Pads the id to 40 hex digits, so 26 becomes 38 zeros and 1a: a distinct, well-formed hash per
// killmail id.
std::string hash_of(int64_t killmail) { return fmt::format("{:040x}", killmail); }

// Runs notifier passes by hand: a test sets the fake ESI's replies and the plain members, calls
// pass(), then looks at the notices and the state file. esi is declared before env, which needs
// its base URL.
class Notifier : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    double now = kStart;
    std::vector<Shown> shown;
    MarketAlerts orders, staples;
    AttentionKeys attention;

    // The baseline raises no alert: three pilots, each in training and without losses. Tests then
    // replace the replies they care about.
    Notifier() {
        save_pilots({pilot(kAnn, "Ann"), pilot(kBob, "Bob"), pilot(kCat, "Cat")});
        for (int64_t id : {kAnn, kBob, kCat}) {
            queue(id, kTraining);
            losses(id, {});
        }
    }

    static core::Character pilot(int64_t id, std::string name, bool relogin = false) {
        core::Character c = test::pilot_record(id, std::move(name));
        c.needs_relogin = relogin;
        return c;
    }
    static void save_pilots(const std::vector<core::Character>& list) {
        core::CharacterMap pilots;
        for (const auto& c : list) pilots[c.character_id] = c;
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));
    }

    // A later reply for the same path has to take over from the earlier one, as the tests override
    // what the constructor set.
    void queue(int64_t id, std::string_view body) {
        esi.reply("GET", fmt::format("/characters/{}/skillqueue", id), FakeReply::json(200, std::string(body)));
    }
    void queue_fails(int64_t id) {
        esi.reply("GET", fmt::format("/characters/{}/skillqueue", id), test::esi_error(503, "down"));
    }
    // The pilot's recent list: one element per killmail id, each with its hash.
    void losses(int64_t id, const std::vector<int64_t>& killmails) {
        std::string list;
        for (int64_t k : killmails)
            list += fmt::format("{}{{\"killmail_id\":{},\"killmail_hash\":\"{}\"}}", list.empty() ? "" : ",", k, hash_of(k));
        recent(id, "[" + list + "]");
    }
    void recent(int64_t id, std::string body) {
        esi.reply("GET", fmt::format("/characters/{}/killmails/recent", id), FakeReply::json(200, std::move(body)));
    }
    // The stranger fills the other role: as victim, it leaves Ann as the one entry under
    // attackers; otherwise it is that entry itself. This lets a test tell a pilot's loss from a
    // killmail that merely names the pilot.
    void killmail(int64_t killmail, int64_t victim) {
        esi.reply("GET", fmt::format("/killmails/{}/{}", killmail, hash_of(killmail)),
                  FakeReply::json(200, fmt::format(R"({{"killmail_id":{},"victim":{{"character_id":{},"ship_type_id":587}},)"
                                                   R"("attackers":[{{"character_id":{}}}]}})",
                                                   killmail, victim, victim == kStranger ? kAnn : kStranger)));
    }
    size_t killmail_reads(int64_t killmail) const {
        return esi.count("GET", fmt::format("/killmails/{}/{}", killmail, hash_of(killmail)));
    }

    // The callbacks read the members when they are called, so a change to now, orders, staples or
    // attention takes effect at the next pass.
    void pass() {
        notify_poll_with({.now = [this] { return now; },
                          .show = [this](std::string_view t, std::string_view b,
                                         std::string_view s) { shown.push_back({std::string(t), std::string(b), std::string(s)}); },
                          .orders = [this] { return orders; },
                          .staples = [this] { return staples; },
                          .attention = [this] { return attention; }});
    }
    // Hands over the notices and empties the list, so the next check sees only those of later
    // passes.
    std::vector<Shown> take_shown() { return std::exchange(shown, {}); }

    static std::string state_text() {
        auto text = core::read_sealed_file(notify_state_path());
        return text ? *text : "(" + text.error().text + ")";
    }
    static Shown silent(std::string title, std::string body) {
        return {std::move(title), std::move(body), std::string(platform::kToastSilentSound)};
    }
};

// A pass without a state file takes what it finds as known and shows nothing. Afterwards an alert
// is shown when its key wasn't active after the previous pass.
TEST_F(Notifier, FirstPassRecordsQuietlyAndLaterPassesShowOnlyWhatIsNew) {
    queue(kAnn, "[]");
    losses(kAnn, {1, 2});
    killmail(1, kAnn);
    killmail(2, kStranger);   // Ann among the attackers
    queue(kBob, kPaused);

    pass();
    EXPECT_TRUE(take_shown().empty()) << "no state file yet";
    EXPECT_TRUE(core::is_sealed_file(test::read_file(notify_state_path())));
    // Keys are sorted, and killmail 2 leaves no entry because Ann isn't its victim. Each item
    // holds title, text and first sighting.
    EXPECT_EQ(state_text(),
              R"({"active":["loss:90000001:1","queue-empty:90000001","queue-paused:90000002"],"checked":"2023-11-14",)"
              R"("items":{"loss:90000001:1":["Ann: ship lost","Check the Alerts tab.",1700000000.25],)"
              R"("queue-empty:90000001":["Ann: skill queue empty","Nothing is training.",1700000000.25],)"
              R"("queue-paused:90000002":["Bob: skill queue paused","Training has stopped.",1700000000.25]}})");

    // A day later: one new loss, and Bob's queue can't be read (ESI answers 503).
    now = kStart + 86400;
    // Killmails 1 and 2 are still listed, so loss 3 alone is new, stamped 1700000000.25 + 86400 =
    // 1700086400.25.
    losses(kAnn, {3, 1, 2});
    killmail(3, kAnn);
    queue_fails(kBob);
    pass();
    EXPECT_EQ(take_shown(), (std::vector<Shown>{silent("Ann: ship lost", "Check the Alerts tab.")}));
    EXPECT_EQ(killmail_reads(1), 1u) << "a killmail is fetched once, then read from the static cache";
    EXPECT_EQ(killmail_reads(2), 1u);
    EXPECT_EQ(state_text(),
              R"({"active":["loss:90000001:1","loss:90000001:3","queue-empty:90000001","queue-paused:90000002"],)"
              R"("checked":"2023-11-15","items":{"loss:90000001:1":["Ann: ship lost","Check the Alerts tab.",1700000000.25],)"
              R"("loss:90000001:3":["Ann: ship lost","Check the Alerts tab.",1700086400.25],)"
              R"("queue-empty:90000001":["Ann: skill queue empty","Nothing is training.",1700000000.25],)"
              R"("queue-paused:90000002":["Bob: skill queue paused","Training has stopped.",1700000000.25]}})")
        << "Bob's alert is carried over with its first sighting";

    // The same again shows nothing; a loss that leaves the list and comes back is new again.
    pass();
    EXPECT_TRUE(take_shown().empty());
    // Killmail 1 has to miss one whole pass: that drops its key from the active list, and its
    // return then counts as new.
    losses(kAnn, {3, 2});
    pass();
    losses(kAnn, {3, 1, 2});
    pass();
    EXPECT_EQ(take_shown(), (std::vector<Shown>{silent("Ann: ship lost", "Check the Alerts tab.")}));
}

TEST_F(Notifier, APilotThatMustLogInAgainKeepsItsAlertsUnshown) {
    queue(kCat, "[]");
    losses(kCat, {7});
    killmail(7, kCat);
    pass();
    const std::string first = state_text();
    ASSERT_NE(first.find(R"("queue-empty:90000003":["Cat: skill queue empty","Nothing is training.",1700000000.25])"),
              std::string::npos)
        << first;

    // The two steps of ten minutes stay within 2023-11-14, so the checked date doesn't change and
    // the whole state text can be compared. A rewritten first sighting would show up as a
    // different time.
    now += 600;
    save_pilots({pilot(kAnn, "Ann"), pilot(kBob, "Bob"), pilot(kCat, "Cat", true)});
    // Clears the log so the count below covers this pass alone: Cat's queue isn't requested while
    // a new login is needed.
    esi.clear_log();
    pass();
    EXPECT_TRUE(take_shown().empty());
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/skillqueue", kCat)), 0u);
    EXPECT_EQ(state_text(), first) << "both alerts kept with their first sighting";

    // Logged in again, the check finds the same alerts: still nothing to show.
    now += 600;
    save_pilots({pilot(kAnn, "Ann"), pilot(kBob, "Bob"), pilot(kCat, "Cat")});
    pass();
    EXPECT_TRUE(take_shown().empty());
    EXPECT_EQ(state_text(), first);
}

// Unlike a missing file, a file that exists but yields no object counts as a state with nothing
// active, so its alerts are shown instead of recorded quietly.
TEST_F(Notifier, AStateFileThatGivesNoObjectIsRewrittenAndEveryAlertShown) {
    queue(kAnn, "[]");
    const auto path = notify_state_path();
    struct Case {
        std::string name, bytes;
    };
    const Case cases[] = {
        {"a JSON array", "[]"},
        {"a JSON string", "\"x\""},
        {"not JSON", "{\"items\":"},
        {"a seal that doesn't open", std::string(core::kSealHeader) + "garbage"},
    };
    for (const Case& c : cases) {
        test::write_file(path, c.bytes);
        pass();
        EXPECT_EQ(take_shown(), (std::vector<Shown>{silent("Ann: skill queue empty", "Nothing is training.")})) << c.name;
        EXPECT_EQ(state_text(),
                  R"({"active":["queue-empty:90000001"],"checked":"2023-11-14","items":{"queue-empty:90000001":)"
                  R"(["Ann: skill queue empty","Nothing is training.",1700000000.25]}})")
            << c.name;
    }
}

TEST_F(Notifier, StoredEntriesKeepTheirFirstSightingOtherMembersAndOnlyWhatTheyHold) {
    // The file is plain JSON without a seal and is still read. Both of Ann's keys are active, so
    // neither is shown; staple:34 is in items but neither active nor raised again, so it goes.
    test::write_file(notify_state_path(),
                     R"({"zeta":{"b":1,"a":2},"active":["queue-empty:90000001","loss:90000001:9"],"items":{)"
                     R"("queue-empty:90000001":["old","text",5],"loss:90000001:9":[7,"y"],"staple:34":["t","b",9]}})");
    queue(kAnn, "[]");
    // Failing the list read, rather than returning an empty list, is what keeps loss 9: a list
    // that was read without it would drop the alert.
    esi.reply("GET", fmt::format("/characters/{}/killmails/recent", kAnn), test::esi_error(500, "boom"));
    pass();
    EXPECT_TRUE(take_shown().empty());
    EXPECT_EQ(state_text(),
              R"({"active":["loss:90000001:9","queue-empty:90000001"],"checked":"2023-11-14","items":{)"
              R"("loss:90000001:9":["","y",1700000000.25],)"
              R"("queue-empty:90000001":["Ann: skill queue empty","Nothing is training.",5.0]},"zeta":{"a":2,"b":1}})")
        << "the loss check failed: its alert stays, a non-text title reads as \"\" and a short entry gets now";
}

// The limit counts list elements, usable or not: five unusable ones plus 24, 25 and 26 make eight,
// so 27 is left unread although it is a loss with a good hash.
TEST_F(Notifier, OnlyTheFirstEightUsableKillmailsOfAPilotAreLookedAt) {
    std::string list = R"({"killmail_id":20},{"killmail_id":21,"killmail_hash":""},)"
                       R"({"killmail_id":0,"killmail_hash":"abc"},{"killmail_id":"22","killmail_hash":"abc"},)"
                       R"({"killmail_id":23,"killmail_hash":"../../characters/90000001/wallet"},)";
    list += fmt::format(R"({{"killmail_id":24,"killmail_hash":"{}"}},{{"killmail_id":25,"killmail_hash":"{}"}},)"
                        R"({{"killmail_id":26,"killmail_hash":"{}"}},{{"killmail_id":27,"killmail_hash":"{}"}})",
                        hash_of(24), hash_of(25), hash_of(26), hash_of(27));
    recent(kAnn, "[" + list + "]");
    // Killmail 27 gets a valid reply too, so a missing fake reply can't be what keeps it out.
    for (int64_t k : {24, 25, 26, 27}) killmail(k, k == 25 ? kStranger : kAnn);
    pass();
    const std::string state = state_text();
    EXPECT_NE(state.find("\"loss:90000001:24\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"loss:90000001:26\""), std::string::npos) << state;
    EXPECT_EQ(state.find("\"loss:90000001:25\""), std::string::npos) << "Ann was an attacker";
    EXPECT_EQ(killmail_reads(27), 0u) << "the ninth element";
    size_t fetched = 0;
    for (const auto& r : esi.requests()) fetched += r.path.starts_with("/killmails/") ? 1 : 0;
    EXPECT_EQ(fetched, 3u) << "no id, no hash, an empty or unsafe hash: not fetched";
    // With the hash of 23 in it, the path /killmails/23/../../characters/90000001/wallet would
    // resolve to a wallet request. The sum above covers the unresolved form, this line the
    // resolved one.
    EXPECT_EQ(esi.count("GET", "/characters/90000001/wallet"), 0u);
}

TEST_F(Notifier, OrderAlertsCarryOverForUnreadPilotsAndStaplesDoNot) {
    // Writes the first state file. Without it the next pass would record the alerts quietly and
    // show nothing.
    pass();
    orders.alerts = {{"order:90000001:1", {"Ann: order outbid", "Tritanium: beat it with 5.01"}},
                     {"order:90000002:2", {"Bob: order undercut", "item: beat it with 9.99"}}};
    staples.alerts = {{"staple:34", {"Staple due: Tritanium", "No buy order."}}};
    pass();
    EXPECT_EQ(take_shown(), (std::vector<Shown>{silent("Ann: order outbid", "Tritanium: beat it with 5.01"),
                                                silent("Bob: order undercut", "item: beat it with 9.99"),
                                                silent("Staple due: Tritanium", "No buy order.")}));

    // Ann's orders couldn't be read, so the absence of her alert proves nothing and it is kept.
    // Bob isn't in unread, so his absence means the alert is over. Staples have no such
    // carry-over.
    orders = {.alerts = {}, .unread = {kAnn}};
    staples = {};
    pass();
    const std::string state = state_text();
    EXPECT_NE(state.find(R"("order:90000001:1":["Ann: order outbid","Tritanium: beat it with 5.01",1700000000.25])"),
              std::string::npos)
        << state;
    EXPECT_EQ(state.find("order:90000002:2"), std::string::npos) << "Bob's orders were read and are fine";
    EXPECT_EQ(state.find("staple:34"), std::string::npos);

    staples.alerts = {{"staple:34", {"Staple due: Tritanium", "No buy order."}}};
    pass();
    EXPECT_EQ(take_shown(), (std::vector<Shown>{silent("Staple due: Tritanium", "No buy order.")}));
}

// A mark stays while its key is an active alert or among the attention keys, and the kept marks
// hold their order. A slots mark without a matching key is dropped once slots_known is true; until
// then its absence from the keys says nothing.
TEST_F(Notifier, ReadMarksArePrunedToWhatStillNeedsAttention) {
    queue(kAnn, "[]");
    struct Case {
        std::string stored;
        bool slots_known;
        std::string want;
    };
    // In the first case gone:1 matches nothing and goes; queue-empty is Ann's active alert, pi:1:0
    // is an attention key, and slots:3 stays because the slots aren't known. The second differs
    // just in slots_known and loses slots:3 as well.
    const Case cases[] = {
        {R"(["gone:1","queue-empty:90000001","slots:3","pi:1:0"])", false,
         R"(["queue-empty:90000001","slots:3","pi:1:0"])"},
        {R"(["gone:1","queue-empty:90000001","slots:3","pi:1:0"])", true, R"(["queue-empty:90000001","pi:1:0"])"},
        {R"(["queue-empty:90000001"])", true, R"(["queue-empty:90000001"])"},
        {R"([1,"gone:1"])", true, R"([1,"gone:1"])"},   // not an array of texts: left alone
        {R"([])", true, R"([])"},
        {R"({"gone":1})", true, R"({"gone":1})"},
    };
    for (const Case& c : cases) {
        test::put_raw_setting(kAttentionReadKey, c.stored);
        attention = {.keys = {"pi:1:0"}, .slots_known = c.slots_known};
        pass();
        EXPECT_EQ(test::raw_setting(kAttentionReadKey), c.want) << c.stored << " " << c.slots_known;
    }
}

TEST_F(Notifier, AnUnreadableCharactersFileEndsThePassUntouched) {
    test::write_file(core::config()->characters_file, "{not json");
    // This mark and the order alert below give the pass something to change: if it got further, it
    // would prune gone:1 and write the order to the state file.
    test::put_raw_setting(kAttentionReadKey, R"(["gone:1"])");
    orders.alerts = {{"order:90000001:1", {"Ann: order outbid", "x"}}};
    pass();
    EXPECT_FALSE(std::filesystem::exists(notify_state_path()));
    EXPECT_TRUE(take_shown().empty());
    EXPECT_EQ(test::raw_setting(kAttentionReadKey), R"(["gone:1"])");
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(Notifier, LoadNotifyStateListsTheNewestFirstAndReadsLeniently) {
    EXPECT_TRUE(load_notify_state().empty()) << "no file";
    test::write_file(notify_state_path(),
                     R"({"items":{"b":["B","b",10],"a":["A","a",10],"c":[1,null,20.5],"d":["D"],"e":"x","f":["F","f",-1]}})");
    // Newest first, ties by key: a and b share 10, d and e share 0, and f at -1 comes last. Texts
    // of another type read as empty, and a missing time reads as 0 here, where a pass that carries
    // the entry over writes its own time.
    const std::vector<NotifyItem> want = {{"c", "", "", 20.5}, {"a", "A", "a", 10}, {"b", "B", "b", 10},
                                          {"d", "D", "", 0},   {"e", "", "", 0},    {"f", "F", "f", -1}};
    EXPECT_EQ(load_notify_state(), want);
    // Items of the wrong type, a document that isn't an object, text that isn't JSON and a state
    // without items give an empty list, not an error.
    for (std::string_view other : {R"({"items":[]})", "[]", "nonsense", R"({"active":["a"]})"}) {
        test::write_file(notify_state_path(), other);
        EXPECT_TRUE(load_notify_state().empty()) << other;
    }
}

}  // namespace
}  // namespace vantrel::app
