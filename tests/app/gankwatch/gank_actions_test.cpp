/*
 * Tests the actions behind the Gank Watch forms: saving settings, allowing an id, and adding or
 * removing gankers by name. An action validates its form, saves, and then starts a sweep or round
 * on a background thread, so tests check the returned message at once and poll for the background
 * effects. ActionWorld supplies one pilot, saved settings and a fake name lookup, and waits for
 * those threads before it goes away. Several tests request shutdown, which makes starting a thread
 * throw, to show what was saved before the start.
 */
#include "app/gankwatch/gank_actions.hpp"

#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/gank_targets.hpp"
#include "core/storage/config.hpp"
#include "base/shutdown.hpp"
#include "tests/support/gank_world.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json/parse.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

namespace vantrel::app {

void PrintTo(const ActionOutcome& o, std::ostream* os) { *os << (o.ok ? "ok: " : "failed: ") << o.message; }
// Defined beside PrintTo and outside the unnamed namespace so that GoogleTest's templates find
// both by argument-dependent lookup. The text has to match as well as the result.
bool operator==(const ActionOutcome& a, const ActionOutcome& b) { return a.ok == b.ok && a.message == b.message; }

namespace {

using domain::Kind;
using test::FakeReply;
using test::GankWorld;

constexpr int64_t kAnn = 2112000001, kBo = 2112000002;
const std::string kAnnList = "characters/2112000001";

// Polls every 5 ms and gives up after about ten seconds. The condition is tried before the
// deadline is looked at, and the steady clock isn't moved by changes to the system time.
bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A world whose ESI knows a few names by /universe/ids, as ESI answers them.
struct ActionWorld {
    GankWorld w;
    // A working copy: tests edit it and save it again. Edits have no effect on the actions until
    // save_cfg is called.
    domain::Cfg cfg;
    // Keys match exactly as typed, so "gank lord" is found while the reply spells it "Gank Lord".
    std::map<std::string, std::string> ids;   // typed name -> reply body

    ActionWorld() {
        w.add_pilot(kAnn, "Ann");
        cfg = w.watching();
        w.save_cfg(cfg);
        ids["Nobody"] = "{}";
        ids["Twin"] = R"({"characters":[{"id":91000050,"name":"Twin"}],"corporations":[{"id":98000050,"name":"Twin"}]})";
        ids["gank lord"] = R"({"characters":[{"id":91000060,"name":"Gank Lord"}]})";
        ids["Sleepers"] = R"({"corporations":[{"id":1000125,"name":"Sleepers"}]})";
        // Doubled braces come out of fmt as single ones. The id is the pilot's own corporation,
        // which makes this name one that must be refused.
        ids["Our Corp"] = fmt::format(R"({{"corporations":[{{"id":{},"name":"Our Corp"}}]}})", test::kPilotCorp);
        // The reply also holds an inventory type, which must not count as a second match beside
        // the alliance.
        ids["Big Alliance"] = R"({"alliances":[{"id":99000070,"name":"Big Alliance"}],"inventory_types":[{"id":5,"name":"x"}]})";
        // The handler looks in `ids` at the time of the request, so entries can change after
        // construction. It holds `this`, so the object has to stay where it was built.
        w.esi.on("POST", "/universe/ids", [this](const test::FakeRequest& r) {
            const auto asked = boost::json::parse(r.body);
            // The request body is a JSON array of names, and the fake answers for its first
            // element.
            const std::string name(asked.as_array().at(0).as_string());
            auto it = ids.find(name);
            return FakeReply::json(200, it == ids.end() ? "{}" : it->second);
        });
    }
    // The body of a destructor runs before the members are destroyed, so a sweep or round still
    // running ends while `w` exists.
    ~ActionWorld() { test::join_owned_threads_now(); }
    domain::Cfg stored() const { return gank_cfg_load(); }
};

TEST(GankSettings, NumbersAreClampedAndBadOnesKeepTheStoredValue) {
    // The rows show the ranges: jumps 0 to 30, days 1 to 365, alert jumps 0 to 10, alert hours 1
    // to 24.
    struct Case {
        FormPairs form;
        int32_t jumps;
        int64_t days;
        int32_t alert_jumps;
        int64_t alert_hours;
    };
    // Stored before each case: 1 jump, 30 days, 3 alert jumps, 2 alert hours.
    const Case cases[] = {
        {{{"jumps", "45"}, {"days", "0"}, {"alert_jumps", "x"}, {"alert_hours", "30"}}, 30, 1, 3, 24},
        {{{"jumps", "-3"}, {"days", "+400"}, {"alert_jumps", "11"}, {"alert_hours", "0"}}, 0, 365, 10, 1},
        {{{"jumps", " 7 "}, {"days", "1.5"}, {"alert_jumps", "-1"}, {"alert_hours", "-9223372036854775808"}}, 7, 30, 0, 1},
        {{{"jumps", "2147483648"}, {"days", "9223372036854775808"}, {"alert_jumps", ""}, {"alert_hours", "5h"}}, 1, 30, 3, 2},
        {{{"jumps", "-2147483648"}, {"days", "12"}, {"alert_jumps", "4"}, {"alert_hours", "12"}}, 0, 12, 4, 12},
        {{{"jumps", "2"}, {"jumps", "9"}, {"days", "+"}}, 2, 30, 3, 2},
        {{}, 1, 30, 3, 2},
    };
    // In the first row 45 jumps become 30, 0 days become 1, "x" keeps the stored 3 and 30 hours
    // become 24. Surrounding blanks and a plus sign are accepted, "1.5" and "5h" aren't. Text too
    // big for the type keeps the stored value, so 2147483648 leaves 1 jump, while -2147483648
    // still fits and is raised to 0. Of two `jumps` fields the first counts.
    for (const Case& c : cases) {
        ActionWorld a;
        a.cfg.center = "Nowhere";   // no sweep starts: the area can't be found
        a.w.save_cfg(a.cfg);
        FormPairs form = c.form;
        form.emplace_back("center", "Nowhere");
        // The answer is a failure, yet the numbers below are stored: the settings are saved even
        // when the area can't be found.
        EXPECT_EQ(gank_watch_cfg_update(form), ActionOutcome::failure("No system called Nowhere."));
        const domain::Cfg got = a.stored();
        std::string label;
        // The rows have no names, so the form itself is spelled out to tell which one failed.
        for (const auto& [name, value] : c.form) label += name + "=" + value + "&";
        EXPECT_EQ(got.jumps, c.jumps) << label;
        EXPECT_EQ(got.days, c.days) << label;
        EXPECT_EQ(got.alert_jumps, c.alert_jumps) << label;
        EXPECT_EQ(got.alert_hours, c.alert_hours) << label;
    }
}

TEST(GankSettings, TheBoxesCentreAndCharactersAreReadAsTheFormSendsThem) {
    struct Case {
        std::string name;
        FormPairs form;
        bool enabled;
        std::string center;
        std::vector<int64_t> characters;
    };
    const std::string ann = std::to_string(kAnn), bo = std::to_string(kBo);
    const Case cases[] = {
        {"both characters checked", {{"enabled", "1"}, {"center", "  Nowhere "}, {"char", ann}, {"char", bo}}, true,
         "Nowhere", {}},
        {"one of two", {{"enabled", " 1 "}, {"center", "Nowhere"}, {"char", bo}}, true, "Nowhere", {kBo}},
        {"none checked", {{"enabled", "on"}, {"center", "Nowhere"}}, false, "Nowhere", {}},
        {"a box that is no id", {{"center", "Nowhere"}, {"char", "Ann"}, {"char", " " + ann}, {"char", bo}}, false,
         "Nowhere", {kBo}},
        {"the first field counts", {{"enabled", "0"}, {"enabled", "1"}, {"center", "Nowhere"}, {"center", "Hub"}}, false,
         "Nowhere", {}},
    };
    // Checking both known characters stores an empty list, the same as checking none; checking one
    // of two stores that one. "enabled" counts as on for "1", with or without blanks, but not for
    // "on". An id with a leading blank is dropped, though blanks around numbers are fine.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionWorld a;
        a.w.add_pilot(kBo, "Bo");
        // Starts from a stored character, so an empty list afterwards must come from the form and
        // not from the settings before it.
        a.cfg.characters = {kAnn};
        a.w.save_cfg(a.cfg);
        (void)gank_watch_cfg_update(c.form);
        const domain::Cfg got = a.stored();
        EXPECT_EQ(got.enabled, c.enabled);
        EXPECT_EQ(got.center, c.center);
        EXPECT_EQ(got.characters, c.characters);
    }
    // No centre field stores the empty text: the home system.
    ActionWorld home;
    (void)gank_watch_cfg_update({{"jumps", "2"}});
    EXPECT_EQ(home.stored().center, "");
}

TEST(GankSettings, ASavedAreaStartsOneSweepAndSaysWhatIsWatched) {
    ActionWorld a;
    const auto outcome = gank_watch_cfg_update({{"enabled", "1"}, {"center", "hub"}, {"jumps", "1"}, {"days", "7"}});
    // "hub" is found whatever its case, and the message uses the map's spelling.
    EXPECT_EQ(outcome, ActionOutcome::success("Saved. Watching 40 high-sec systems within 1 jump of Hub."));
    // The sweep's pass ends with its round, which stamps the state.
    EXPECT_TRUE(eventually([&] { return !a.w.state().sweep_at.empty() && !a.w.state().apply_at.empty(); }));
    // The mark names the area that was swept; its last two parts are the jumps (1) and days (7) of
    // the form.
    EXPECT_EQ(a.w.state().loaded, "v2:30000001:1:7");
}

TEST(GankSettings, ASweepThatCantStartLeavesTheSettingsSaved) {
    ActionWorld a;
    request_shutdown();   // spawn_detached starts nothing now
    // The exception comes from starting the sweep, after the save, which is why the 2 jumps are
    // stored.
    EXPECT_THROW((void)gank_watch_cfg_update({{"center", "Hub"}, {"jumps", "2"}}), std::runtime_error);
    // The shutdown request holds for the whole process, so it is cleared before later code needs
    // to start threads.
    reset_shutdown_for_tests();
    EXPECT_EQ(a.stored().jumps, 2);
}

TEST(GankSettings, AFailedSaveStartsNothing) {
    ActionWorld a;
    // From here to the end of the test the settings can't be saved. Reaching the checks at all
    // shows that no sweep was started, since that would have thrown.
    const test::BrokenSettingsTable broken;
    request_shutdown();   // starting anything would throw
    const auto outcome = gank_watch_cfg_update({{"center", "Hub"}});
    reset_shutdown_for_tests();
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.message.empty());
}

TEST(GankNever, AllowingPutsTheIdOnTheListOnceAndPuttingBackTakesEveryOne) {
    ActionWorld a;
    a.cfg.never = {5, 91000001, 7, 91000001};
    a.w.save_cfg(a.cfg);
    EXPECT_EQ(gank_watch_set_never(91000002, true), ActionOutcome::success(std::string(kAllowedText)));
    EXPECT_EQ(gank_watch_set_never(91000002, true), ActionOutcome::success(std::string(kAllowedText)));
    // Allowing adds an id if it is absent, so 91000002 appears once after two calls. The earlier
    // double entry of 91000001 is left alone until it is put back on the list, which removes both
    // copies.
    EXPECT_EQ(a.stored().never, (std::vector<int64_t>{5, 91000001, 7, 91000001, 91000002}));
    EXPECT_EQ(gank_watch_set_never(91000001, false), ActionOutcome::success(std::string(kBackOnListText)));
    EXPECT_EQ(a.stored().never, (std::vector<int64_t>{5, 7, 91000002}));
}

TEST(GankNever, AllowingStartsARoundThatTakesTheContactOff) {
    ActionWorld a;
    domain::State s;
    s.applied[std::to_string(kAnn)] = {91000001};
    a.w.put_state(s);
    // The mark has to be on record as placed as well as in the contact list. A contact in the list
    // alone would be the player's.
    a.w.set_contacts(kAnnList, {{91000001, -5.0}});
    (void)gank_watch_set_never(91000001, true);
    // The round runs on its own thread, so the test waits for the first write before comparing the
    // log.
    EXPECT_TRUE(eventually([&] { return !a.w.writes().empty(); }));
    EXPECT_EQ(a.w.writes(), (std::vector<std::string>{"DELETE characters/2112000001 [91000001]"}));
}

TEST(GankNever, ARoundThatCantStartLeavesTheChangeSaved) {
    ActionWorld a;
    request_shutdown();
    EXPECT_THROW((void)gank_watch_set_never(42, true), std::runtime_error);
    reset_shutdown_for_tests();
    EXPECT_EQ(a.stored().never, std::vector<int64_t>{42});
}

TEST(GankManual, NamesAreLookedUpAndAnsweredAsThePlayerTypedThem) {
    struct Case {
        std::string name;
        FormPairs form;
        ActionOutcome want;
        size_t lookups;
    };
    // One byte over the limit. This length is refused without asking ESI, whereas 100 bytes, tried
    // at the end, are sent.
    const std::string long_name(101, 'a');
    const Case cases[] = {
        {"unknown", {{"name", "Nobody"}},
         ActionOutcome::failure("No pilot, corporation or alliance is named \"Nobody\" (the full name, as in game)."), 1},
        {"markup", {{"name", "<b>Nobody</b> & co"}},
         ActionOutcome::failure(
             "No pilot, corporation or alliance is named \"<b>Nobody</b> & co\" (the full name, as in game)."),
         1},
        {"both kinds", {{"name", "Twin"}, {"kind", "any"}},
         ActionOutcome::failure("\"Twin\" is both a pilot and a corp. Pick which in the box beside the name."), 1},
        {"both kinds, no kind sent", {{"name", "Twin"}},
         ActionOutcome::failure("\"Twin\" is both a pilot and a corp. Pick which in the box beside the name."), 1},
        {"both kinds, the pilot picked", {{"name", "Twin"}, {"kind", "character"}},
         ActionOutcome::success("Twin (pilot) marked red. Syncing contacts now."), 1},
        {"both kinds, the corp picked", {{"name", "Twin"}, {"kind", "corporation"}, {"standing", "-5"}},
         ActionOutcome::success("Twin (corp) marked orange. Syncing contacts now."), 1},
        {"a kind ESI doesn't have", {{"name", "Twin"}, {"kind", "alliance"}},
         ActionOutcome::failure("No pilot, corporation or alliance is named \"Twin\" (the full name, as in game)."), 1},
        {"ESI's spelling", {{"name", "  gank lord "}, {"standing", " -5 "}},
         ActionOutcome::success("Gank Lord (pilot) marked orange. Syncing contacts now."), 1},
        {"an alliance", {{"name", "Big Alliance"}, {"standing", "-10"}},
         ActionOutcome::success("Big Alliance (alliance) marked red. Syncing contacts now."), 1},
        {"an NPC corporation", {{"name", "Sleepers"}},
         ActionOutcome::failure(
             "Sleepers is an NPC corporation: anyone can be in it, so it can't be marked. Mark the pilots instead."),
         1},
        {"one of yours", {{"name", "Our Corp"}}, ActionOutcome::failure("Our Corp is one of yours: never marked."), 1},
        {"101 bytes", {{"name", long_name}}, ActionOutcome::failure(std::string(kTypeANameText)), 0},
        {"only blanks", {{"name", "   "}}, ActionOutcome::failure(std::string(kTypeANameText)), 0},
        {"no name", {{"kind", "any"}}, ActionOutcome::failure(std::string(kTypeANameText)), 0},
        {"a remove that is no id", {{"remove", "x"}, {"name", "Nobody"}},
         ActionOutcome::failure("No pilot, corporation or alliance is named \"Nobody\" (the full name, as in game)."), 1},
    };
    // No standing means -10, red, and -5 gives orange. Picking a kind filters the reply, so Twin
    // as an alliance matches nothing. A `remove` value that is no id is passed over and the name
    // is looked up as usual. `lookups` separates names refused before the request from those ESI
    // had to answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionWorld a;
        EXPECT_EQ(add_ganker_by_name(c.form), c.want);
        EXPECT_EQ(a.w.esi_count("POST", "/universe/ids"), c.lookups);
        if (!c.want.ok) {
            EXPECT_TRUE(a.stored().manual.empty());
        }
    }
    ActionWorld exact;
    const std::string hundred(100, 'a');
    EXPECT_FALSE(add_ganker_by_name({{"name", hundred}}).ok);
    ASSERT_EQ(exact.w.esi.requests_to("POST", "/universe/ids").size(), 1u);
    // The full 100 bytes reach ESI as an array of one name. The call still fails, because the fake
    // knows nobody by that name.
    EXPECT_EQ(exact.w.esi.requests_to("POST", "/universe/ids")[0].body, "[\"" + hundred + "\"]");
}

TEST(GankManual, MarkingReplacesAnEntryAndLeavesTheOtherLists) {
    ActionWorld a;
    a.cfg.manual = {{91000060, Kind::character, "old spelling", -5}, {98000001 + 5, Kind::corporation, "Other", -10}};
    a.cfg.never = {91000060, 12};
    a.w.save_cfg(a.cfg);
    domain::State s;
    // The ganker is on both characters' `yours` lists. Marking it by name must clear it from both,
    // or the round would go on treating it as the player's own.
    s.yours = {{std::to_string(kAnn), {7, 91000060}}, {std::to_string(kBo), {91000060}}};
    a.w.put_state(s);

    EXPECT_TRUE(add_ganker_by_name({{"name", "gank lord"}}).ok);
    const domain::Cfg got = a.stored();
    // The old entry at -5 is dropped and the new one goes to the end with ESI's spelling and -10.
    // The id also leaves `never`, where 12 stays. Bo's `yours` key remains with an empty list.
    EXPECT_EQ(got.manual, (std::vector<domain::Manual>{{98000006, Kind::corporation, "Other", -10},
                                                        {91000060, Kind::character, "Gank Lord", -10}}));
    EXPECT_EQ(got.never, std::vector<int64_t>{12});
    EXPECT_EQ(a.w.state().yours,
              (domain::IdListMap{{std::to_string(kAnn), {7}}, {std::to_string(kBo), {}}}));
}

TEST(GankManual, WithTheWatchOffAMarkIsAddedAndARoundStillRuns) {
    ActionWorld a;
    a.cfg.enabled = false;
    a.w.save_cfg(a.cfg);
    // A contact the watch placed earlier: the round that follows takes it off.
    domain::State s;
    s.applied[std::to_string(kAnn)] = {91000001};
    a.w.put_state(s);
    a.w.set_contacts(kAnnList, {{91000001, -5.0}});
    EXPECT_EQ(add_ganker_by_name({{"name", "gank lord"}}),
              ActionOutcome::success("Gank Lord added. Turn on \"Keep gankers marked automatically\" and Save to put "
                                     "it on your contacts."));
    EXPECT_TRUE(eventually([&] { return !a.w.writes().empty(); }));
    // One DELETE and no POST: the new mark is saved, but not sent while the watch is off.
    EXPECT_EQ(a.w.writes(), (std::vector<std::string>{"DELETE characters/2112000001 [91000001]"}));
}

TEST(GankManual, TakingOffDropsEveryEntryOfTheId) {
    ActionWorld a;
    a.cfg.manual = {{5, Kind::alliance, "A", -5}, {6, Kind::character, "B", -10}, {5, Kind::alliance, "A again", -10}};
    a.w.save_cfg(a.cfg);
    // An id in `remove` wins over the name field, and the blanks around it are ignored. Both
    // entries with id 5 go, without a request to ESI.
    EXPECT_EQ(add_ganker_by_name({{"remove", " 5 "}, {"name", "ignored"}}), ActionOutcome::success(std::string(kTakenOffText)));
    EXPECT_EQ(a.stored().manual, (std::vector<domain::Manual>{{6, Kind::character, "B", -10}}));
    EXPECT_EQ(a.w.esi_count("POST", "/universe/ids"), 0u);
}

TEST(GankManual, AStateThatCantBeReadSavesNothing) {
    ActionWorld a;
    // `yours` is a number where a map of lists belongs, so the state can't be read. The mark isn't
    // saved, and the stored text stays exactly as it was.
    test::put_raw_setting(kGankStateKey, R"({"yours":7})");
    EXPECT_EQ(add_ganker_by_name({{"name", "gank lord"}}), ActionOutcome::failure(std::string(kGankStateUnreadableText)));
    EXPECT_TRUE(a.stored().manual.empty());
    EXPECT_EQ(test::raw_setting(kGankStateKey), R"({"yours":7})");
}

TEST(GankManual, EsiFailuresAreTheAnswer) {
    ActionWorld a;
    // An error from ESI becomes the answer shown to the player, not an exception.
    a.w.esi.reply("POST", "/universe/ids", test::esi_error(503, "down"));
    const auto outcome = add_ganker_by_name({{"name", "gank lord"}});
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.starts_with("EVE's servers")) << outcome.message;

    a.w.env.home.set_env("EVE_CONTACT", std::nullopt);
    // The configuration is kept once loaded, so it has to be reset for the removed variable to be
    // noticed.
    core::reset_config_for_tests();
    const auto no_client = add_ganker_by_name({{"name", "gank lord"}});
    EXPECT_FALSE(no_client.ok);
    EXPECT_FALSE(no_client.message.empty());
}

TEST(GankOwnGroups, TheCharactersTheirGroupsAndNothingElse) {
    ActionWorld a;
    EXPECT_TRUE(is_own_group(kAnn));
    EXPECT_TRUE(is_own_group(test::kPilotCorp));
    EXPECT_TRUE(is_own_group(test::kPilotAlliance));
    EXPECT_FALSE(is_own_group(91000001));
    // Groups that can't be confirmed count as nobody's.
    reset_gank_target_caches_for_tests();
    // With the caches cleared, the groups have to be asked for again, and Ann is missing from the
    // reply. Even her own character id then gives false.
    a.w.leave_out_affiliation(kAnn);
    EXPECT_FALSE(is_own_group(kAnn));
}

}  // namespace
}  // namespace vantrel::app
