/*
 * Runs the form bodies that edit the stored "pi" setting and checks the answer, the raw text left
 * in the settings table and the number of view refreshes requested. Each test works in a temporary
 * home on real SQLite files, with hooks that supply the read and count the background work. Typed
 * system names are resolved through universe.db, so most tests write a small one first. Beyond the
 * normal edits, the tests require that a failed read or store starts no refresh, that unreadable
 * text is left as it was, and that simultaneous edits don't overwrite each other.
 */
#include "app/planetary/pi_forms.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_static.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <filesystem>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using test::put_raw_setting;
using test::raw_setting;

// k-space systems with planets, a wormhole system and one without a planet.
void write_universe(std::string_view extra_sql = "") {
    // SQLite creates a missing database file but not its folder, so the folder has to come first.
    fs::create_directories(core::universe_db_path().parent_path());
    auto db = core::DbConn::open(core::universe_db_path());
    // ASSERT_TRUE returns only from this helper. A calling test carries on after the failure, now
    // without its systems.
    ASSERT_TRUE(db) << db.error().text;
    // `extra_sql` is placed last, when both tables exist, so callers can add their own rows to
    // them.
    auto done = db->exec(fmt::format(
        "CREATE TABLE systems (id INTEGER PRIMARY KEY, name TEXT, security REAL);"
        "CREATE TABLE planets (id INTEGER PRIMARY KEY, system_id INTEGER, type_id INTEGER, celestial_index INTEGER);"
        "INSERT INTO systems VALUES (30000142, 'Jita', 0.9), (30002187, 'Amarr', 1.0), (30000001, 'Tanoo', 0.8),"
        " (31000005, 'J123456', -1.0), (30000002, 'Lashesih', 0.7);"
        "INSERT INTO planets VALUES (40009077, 30000142, 11, 1), (40139999, 30002187, 13, 7),"
        " (40000003, 30000001, 2016, 1), (40400001, 31000005, 2016, 1);{}",
        extra_sql));
    ASSERT_TRUE(done) << done.error().text;
}

// Deletes the row itself, so a body can be tested against a setting that was never stored, as
// opposed to an empty one. SQLite counts deleting an absent key as success, so this may be called
// at any time.
void forget(std::string_view key) {
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    auto st = db->prepare("DELETE FROM settings WHERE key = ?1");
    ASSERT_TRUE(st) << st.error().text;
    st->bind(1, key);
    ASSERT_TRUE(st->run());
}

using Body = Result<std::string> (*)(const FormPairs&, const PiFormHooks&);

// gtest builds a new fixture for each test, so the counters start at zero. Inside a loop over
// cases the test has to reset them itself.
class PiForms : public ::testing::Test {
protected:
    test::TempHome home;
    // Atomic because one test runs the bodies from several threads, and each of them calls the
    // hook that counts here.
    std::atomic<int> refreshes{0};
    std::atomic<int> colony_starts{0};
    // Reads go to the real setting, while the two background jobs are replaced by counters. A test
    // that copies these hooks to swap one out still counts in this fixture, because the lambdas
    // hold `this`.
    PiFormHooks hooks{
        .read_for_edit = [] { return pi_setting_for_edit(kPiSettingsKey); },
        .spawn_pi_view_refresh = [this] { ++refreshes; },
        .start_pi_colony_refresh = [this]() -> Status {
            ++colony_starts;
            return ok();
        },
    };

    PiForms() { reset_pi_views_for_tests(); }   // no plan an earlier test's scan worked out
    // Cleared on the way out too, so that a view made during this test isn't seen by a later one
    // in the same process.
    ~PiForms() override { reset_pi_views_for_tests(); }
};

TEST_F(PiForms, ResolvesTypedNamesToTheGamesSpelling) {
    EXPECT_EQ(resolve_pi_system("Jita").error().text, kPlanetsNotDownloaded) << "no universe.db yet";
    EXPECT_FALSE(fs::exists(core::universe_db_path())) << "and none is made";

    // A folder at the database's path exists but can't be opened as a file. That separates the
    // error of a failed open from the answer given when nothing has been downloaded.
    fs::create_directories(core::universe_db_path());
    auto unopenable = resolve_pi_system("Jita");
    ASSERT_FALSE(unopenable);
    EXPECT_EQ(unopenable.error().text, "unable to open database file");
    // The empty folder has to go, or write_universe() could not create its file under the same
    // name.
    fs::remove(core::universe_db_path());

    write_universe();
    // `want` is the resolved name when `ok` is true and the error text otherwise.
    struct Case {
        std::string_view typed;
        std::string_view want;
        bool ok;
    };
    // Surrounding blanks, the wide U+3000 included, and ASCII letter case don't matter, but the
    // name must match in full: "Jit" finds nothing. The error quotes the trimmed input. J123456 is
    // refused although it has a planet row, Lashesih because it has none, and the dotted İ isn't
    // folded to a plain i.
    const Case cases[] = {
        {"jita", "Jita", true},
        {" \u3000AMARR\t", "Amarr", true},
        {"tAnOo", "Tanoo", true},
        {"J123456", "No system with planets called J123456. Type it exactly as the game shows it.", false},
        {"Lashesih", "No system with planets called Lashesih. Type it exactly as the game shows it.", false},
        {"  Jit ", "No system with planets called Jit. Type it exactly as the game shows it.", false},
        {"JİTA", "No system with planets called JİTA. Type it exactly as the game shows it.", false},
    };
    for (const Case& c : cases) {
        auto got = resolve_pi_system(c.typed);
        // Must stop on a mismatch, because the next line reads either the value or the error
        // according to `c.ok`.
        ASSERT_EQ(got.has_value(), c.ok) << c.typed;
        EXPECT_EQ(c.ok ? *got : got.error().text, c.want) << c.typed;
    }
}

TEST_F(PiForms, ResolvingWithoutPlanetsGivesTheStarMapText) {
    fs::create_directories(core::universe_db_path().parent_path());
    {
        // No statement is run, so the database has no tables. The inner scope closes the
        // connection before the lookup opens its own.
        auto db = core::DbConn::open(core::universe_db_path());
        ASSERT_TRUE(db);
    }
    EXPECT_EQ(resolve_pi_system("Jita").error().text, kPlanetsNotDownloaded) << "an empty file";
}

// `stored` and `after` are compared as raw text, so key order, spacing and number form count as
// well. A refused form is expected to leave exactly what was there before.
struct BodyCase {
    std::string_view label;
    Body body;
    std::optional<std::string_view> stored;   // raw "pi" before; nothing: no row
    FormPairs pairs;
    std::string_view answer;
    bool ok;
    std::optional<std::string_view> after;    // raw "pi" after
    int refreshes;
};

// Repeated fields are paired by position within their own name. In the first terms case the third
// name, Tanoo, has no third tax but does have the third head, 250. In the planet tax case 102 goes
// with "4", and 105 finds no tax left. Names or ids that end up without a usable value get no
// entry.
TEST_F(PiForms, EachBodyChangesOnlyItsKeys) {
    write_universe();
    // The inner object has "b" before "a" on purpose. Storing writes keys in sorted order, so a
    // setting that was written again shows up even when its values are the same.
    const std::string_view base = R"({"keep":[1,{"b":2,"a":1}],"system":"Old","systems":["Jita"],"tax_pct":4.0})";
    // Numbers that don't parse or aren't finite are ignored: "nan" leaves the stored per_head at
    // 1.0. The first of two per_head fields counts, so "inf" followed by "9" stores nothing. Zero
    // is a real tax but no per_head value. Planet ids compare as numbers, so posting 102 replaces
    // the key "+102", and a blank tax removes 101. The product 9223372036854775808 is one above
    // the signed 64-bit maximum and counts as no pick.
    const BodyCase cases[] = {
        {"settings resolve, drop repeats", &pi_save_settings, base,
         {{"systems", "jita,  AMARR ,jita, ,"}, {"per_head", "350"}, {"per_head_low", "0"}, {"per_head_null", "x"},
          {"visit_days", ""}, {"tax_pct", "0"}},
         "Saved. Rescanning.", true,
         R"({"keep":[1,{"a":1,"b":2}],"per_head":350.0,"systems":["Jita","Amarr"],"tax_pct":0.0})", 1},
        {"settings numbers", &pi_save_settings, std::nullopt,
         {{"per_head_low", "2.5e2"}, {"per_head_null", "+7"}, {"visit_days", "1e999"}, {"tax_pct", "-1"},
          {"per_head", "inf"}, {"per_head", "9"}},
         "Saved. Rescanning.", true, R"({"per_head_low":250.0,"per_head_null":7.0,"systems":[]})", 1},
        {"settings, number forms that aren't", &pi_save_settings, R"({"per_head":1.0,"visit_days":3.0})",
         {{"per_head", "nan"}, {"visit_days", "0x10"}, {"tax_pct", "1,5"}},
         "Saved. Rescanning.", true, R"({"per_head":1.0,"systems":[],"visit_days":3.0})", 1},
        {"settings unknown name stores nothing", &pi_save_settings, base,
         {{"systems", "Jita, Nowhere, Amarr"}, {"per_head", "350"}},
         "No system with planets called Nowhere. Type it exactly as the game shows it.", false, base, 0},

        {"systems without a system", &pi_change_systems, base, {{"system", " \u00a0"}, {"mode", "add"}},
         "Pick a system.", false, base, 0},
        {"systems remove as typed", &pi_change_systems,
         R"({"factory_product":{"JITA":5,"Amarr":6},"factory_systems":["jita","Amarr",3],"systems":["Jita","Amarr"]})",
         {{"system", " jita "}, {"mode", "remove"}}, "Removed jita. Rescanning.", true,
         R"({"factory_product":{"Amarr":6},"factory_systems":["Amarr"],"systems":["Amarr"]})", 1},
        {"systems remove one not listed", &pi_change_systems, base, {{"system", "Dodixie"}, {"mode", "remove"}},
         "Removed Dodixie. Rescanning.", true, R"({"keep":[1,{"a":1,"b":2}],"systems":["Jita"],"tax_pct":4.0})", 1},
        {"systems only one", &pi_change_systems,
         R"({"factory_product":{"Jita":5,"amarr":6},"factory_systems":["Jita","AMARR"],"systems":["Jita"]})",
         {{"system", "amarr"}}, "Planning in Amarr. Rescanning.", true,
         R"({"factory_product":{"amarr":6},"factory_systems":["AMARR"],"systems":["Amarr"]})", 1},
        {"systems add unknown", &pi_change_systems, base, {{"system", "J123456"}, {"mode", "add"}},
         "No system with planets called J123456. Type it exactly as the game shows it.", false, base, 0},
        {"systems from the older list", &pi_change_systems, R"({"system":"Jita, Tanoo"})",
         {{"system", "amarr"}, {"mode", "add"}},
         "Added Amarr to your PI systems. Showing it on its own; pick All my PI systems to see them together. "
         "Scanning…",
         true, R"({"systems":["Jita","Tanoo","Amarr"]})", 1},

        {"terms by position", &pi_save_terms, R"({"system_terms":{"Old":{"tax_pct":1.0}}})",
         {{"ov_name", "Jita"}, {"ov_tax", ""}, {"ov_head", "x"}, {"ov_name", "Amarr"}, {"ov_tax", "5"},
          {"ov_head", "0"}, {"ov_name", " Tanoo "}, {"ov_head", "250"}, {"ov_name", ""}, {"ov_name", "Amarr"}},
         "Saved per-system terms. Rescanning.", true,
         R"({"system_terms":{"Amarr":{"tax_pct":5.0},"Tanoo":{"per_head":250.0}}})", 1},
        {"terms, a later row replaces", &pi_save_terms, std::nullopt,
         {{"ov_name", "Jita"}, {"ov_name", "Jita"}, {"ov_tax", "1"}, {"ov_tax", "2"}, {"ov_head", ""},
          {"ov_head", "3"}},
         "Saved per-system terms. Rescanning.", true,
         R"({"system_terms":{"Jita":{"per_head":3.0,"tax_pct":2.0}}})", 1},

        {"mode factory", &pi_set_mode, R"({"factory_systems":["JITA",5,"Amarr"]})",
         {{"system", "Jita"}, {"mode", "factory"}},
         "Jita: extraction planets feed a factory planet per pilot. Rescanning.", true,
         R"({"factory_systems":["Amarr","Jita"]})", 1},
        {"mode chain", &pi_set_mode, R"({"factory_systems":"Jita"})", {{"system", "Nowhere"}, {"mode", "Factory"}},
         "Nowhere: one self-contained chain per planet. Rescanning.", true, R"({"factory_systems":[]})", 1},
        {"mode without a system", &pi_set_mode, base, {{"mode", "factory"}}, "Pick a system.", false, base, 0},

        {"product picked", &pi_set_factory_product, R"({"factory_product":{"JITA":1,"Amarr":2}})",
         {{"system", "Jita"}, {"product", "+2393"}}, "Factory planets in Jita make your pick. Rescanning.", true,
         R"({"factory_product":{"Amarr":2,"Jita":2393}})", 1},
        {"product a word", &pi_set_factory_product, R"({"factory_product":[1]})",
         {{"system", "Jita"}, {"product", "many"}},
         "Factory planets in Jita make the best product for each pilot. Rescanning.", true,
         R"({"factory_product":{}})", 1},
        {"product zero", &pi_set_factory_product, R"({"factory_product":{"jita":7}})",
         {{"system", "Jita"}, {"product", "0"}},
         "Factory planets in Jita make the best product for each pilot. Rescanning.", true,
         R"({"factory_product":{}})", 1},
        {"product too big", &pi_set_factory_product, std::nullopt,
         {{"system", "Jita"}, {"product", "9223372036854775808"}},
         "Factory planets in Jita make the best product for each pilot. Rescanning.", true,
         R"({"factory_product":{}})", 1},

        {"planet taxes", &pi_save_planet_taxes, R"({"planet_tax":{"101":5.0,"+102":1.0,"0103":2.0,"9":1}})",
         {{"pt_id", "101"}, {"pt_tax", ""}, {"pt_id", "x"}, {"pt_tax", "3"}, {"pt_id", "102"}, {"pt_tax", "4"},
          {"pt_id", "+103"}, {"pt_tax", "1e999"}, {"pt_id", "-104"}, {"pt_tax", "0"}, {"pt_id", "105"}},
         "Saved office taxes. Rescanning.", true, R"({"planet_tax":{"-104":0.0,"102":4.0,"9":1}})", 1},

        {"restart hours", &pi_restart_form, base, {{"lead_hours", "72"}},
         "Saved. You'll be warned 72 h before a colony stops.", true,
         R"({"keep":[1,{"a":1,"b":2}],"restart_lead_hours":72.0,"system":"Old","systems":["Jita"],"tax_pct":4.0})",
         0},
        {"restart half an hour", &pi_restart_form, std::nullopt, {{"lead_hours", " 0.5 "}},
         "Saved. You'll be warned 0.5 h before a colony stops.", true, R"({"restart_lead_hours":0.5})", 0},
        {"restart six", &pi_restart_form, std::nullopt, {{"lead_hours", "6.0"}},
         "Saved. You'll be warned 6 h before a colony stops.", true, R"({"restart_lead_hours":6.0})", 0},
        {"restart too soon", &pi_restart_form, base, {{"lead_hours", "0.4"}}, "Warn between 0.5 and 72 hours ahead.",
         false, base, 0},
        {"restart too late", &pi_restart_form, base, {{"lead_hours", "73"}}, "Warn between 0.5 and 72 hours ahead.",
         false, base, 0},
        {"restart nothing", &pi_restart_form, std::nullopt, {}, "Warn between 0.5 and 72 hours ahead.", false,
         std::nullopt, 0},
        {"restart reading", &pi_restart_form, base, {{"lead_hours", "5"}, {"refresh", ""}},
         "Reading your colonies. Reload in a minute.", true, base, 0},
    };
    for (const BodyCase& c : cases) {
        // Each case sets up its own starting row, since the case before may have stored something
        // else or nothing.
        if (c.stored)
            put_raw_setting(kPiSettingsKey, *c.stored);
        else
            forget(kPiSettingsKey);
        // The hook only adds up, so without this the count would include earlier cases.
        refreshes = 0;
        auto got = c.body(c.pairs, hooks);
        // The message prints whichever text came back, the answer or the error, since reading the
        // wrong side of the result would itself be invalid.
        ASSERT_EQ(got.has_value(), c.ok) << c.label << ": " << (got ? *got : got.error().text);
        EXPECT_EQ(got ? *got : got.error().text, c.answer) << c.label;
        EXPECT_EQ(raw_setting(kPiSettingsKey), c.after) << c.label;
        EXPECT_EQ(refreshes, c.refreshes) << c.label;
    }
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

// Every body that stores "pi", each with a form it would save.
struct Storing {
    // The two tests that follow run their failures over this list, so a new body that stores "pi"
    // is covered by them only once it has a row here.
    std::string_view label;
    Body body;
    FormPairs pairs;
};
// pi_change_systems appears twice because adding looks the name up in universe.db while removing
// doesn't. The colony reading branch of pi_restart_form is left out, as it stores nothing.
const Storing kStoring[] = {
    {"settings", &pi_save_settings, {{"systems", "Jita"}}},
    {"systems", &pi_change_systems, {{"system", "Amarr"}, {"mode", "add"}}},
    {"remove", &pi_change_systems, {{"system", "Jita"}, {"mode", "remove"}}},
    {"terms", &pi_save_terms, {{"ov_name", "Jita"}, {"ov_tax", "1"}}},
    {"mode", &pi_set_mode, {{"system", "Jita"}, {"mode", "factory"}}},
    {"product", &pi_set_factory_product, {{"system", "Jita"}, {"product", "5"}}},
    {"planet tax", &pi_save_planet_taxes, {{"pt_id", "1"}, {"pt_tax", "1"}}},
    {"restart", &pi_restart_form, {{"lead_hours", "6"}}},
};

TEST_F(PiForms, AReadThatFailsIsNeverSavedOver) {
    write_universe();
    // The database answers reads with an error while writes would still work.
    PiFormHooks busy = hooks;
    busy.read_for_edit = []() -> Result<json::value> { return fail_sqlite("database is locked", 5); };
    // The blanks after the colons and the integer 4 would not survive being parsed and stored
    // again, so even a rewrite with equal content fails the comparison.
    const std::string_view stored = R"({"systems": ["Jita"], "tax_pct": 4})";
    for (const Storing& s : kStoring) {
        put_raw_setting(kPiSettingsKey, stored);
        // The "systems" form adds Amarr, which on success switches this view. Finding Jita
        // afterwards shows that the view isn't changed ahead of the failed read.
        put_raw_setting("pi_view", "\"Jita\"");
        refreshes = 0;
        auto got = s.body(s.pairs, busy);
        ASSERT_FALSE(got) << s.label;
        EXPECT_EQ(got.error().text, "database is locked") << s.label;
        EXPECT_EQ(raw_setting(kPiSettingsKey), stored) << s.label << ": byte for byte";
        EXPECT_EQ(raw_setting("pi_view"), "\"Jita\"") << s.label;
        EXPECT_EQ(refreshes, 0) << s.label;
    }
    // Three of these are valid JSON but no object, one is cut short and one has text after a
    // complete object. Each must be refused: treating it as an empty setting would replace the
    // user's text with only the posted keys.
    for (std::string_view unreadable : {"[1]", "{", "\"Jita\"", "null", R"({"systems":["Jita"]} x)"}) {
        for (const Storing& s : kStoring) {
            put_raw_setting(kPiSettingsKey, unreadable);
            // Uses the fixture's own hooks, so the refusal comes from the real
            // pi_setting_for_edit().
            auto got = s.body(s.pairs, hooks);
            ASSERT_FALSE(got) << s.label << " over " << unreadable;
            EXPECT_EQ(got.error().text, kPiSettingsUnreadableText) << s.label << " over " << unreadable;
            EXPECT_EQ(raw_setting(kPiSettingsKey), unreadable) << s.label << " over " << unreadable;
        }
    }
    // One check is enough for the whole second loop, because the counter was last zeroed before
    // the final body of the first loop and not since.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PiForms, AFailedStoreIsTheAnswerAndNoRefreshFollows) {
    // The names have to resolve, or the bodies would stop at the lookup and never reach the store
    // that is meant to fail.
    write_universe();
    PiFormHooks store_fails = hooks;
    // The read works from memory; the table is gone when the body stores.
    store_fails.read_for_edit = []() -> Result<json::value> { return json::value(json::object()); };
    // A named object, so it lasts through the loop. An unnamed one would be destroyed at the end
    // of its own statement.
    test::BrokenSettingsTable broken;
    for (const Storing& s : kStoring) {
        refreshes = 0;
        auto got = s.body(s.pairs, store_fails);
        ASSERT_FALSE(got) << s.label;
        EXPECT_EQ(got.error().text, "no such table: settings") << s.label;
        EXPECT_EQ(refreshes, 0) << s.label;
    }
}

TEST_F(PiForms, TheColonyReadingStartsOrFailsAsASaveThatDidnt) {
    put_raw_setting(kPiSettingsKey, "{}");
    // The "refresh" field takes precedence over a valid lead_hours, which would otherwise be saved
    // as 6.
    auto got = pi_restart_form({{"refresh", "1"}, {"lead_hours", "6"}}, hooks);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, kColoniesReadingText);
    EXPECT_EQ(colony_starts, 1);
    EXPECT_EQ(raw_setting(kPiSettingsKey), "{}") << "nothing stored";

    PiFormHooks no_thread = hooks;
    no_thread.start_pi_colony_refresh = []() -> Status { return fail_os("Resource temporarily unavailable", 11); };
    // An empty "refresh" value still asks for the reading: the field's presence decides, not its
    // content.
    auto failed = pi_restart_form({{"refresh", ""}}, no_thread);
    ASSERT_FALSE(failed);
    // The answer is the general save failure text and not the system's own message.
    EXPECT_EQ(failed.error().text, kSaveFailedText);
    // Starting a colony reading, whether it works or not, doesn't ask for a view refresh.
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PiForms, TheAddedSystemIsShownOnItsOwn) {
    write_universe();
    put_raw_setting(kPiSettingsKey, R"({"systems":["Jita"]})");
    // JITA resolves to the listed Jita, so the list stays at one entry, yet the view is still
    // switched to it.
    ASSERT_TRUE(pi_change_systems({{"system", "JITA"}, {"mode", "add"}}, hooks));
    EXPECT_EQ(raw_setting(kPiSettingsKey), R"({"systems":["Jita"]})") << "already planned";
    EXPECT_EQ(raw_setting("pi_view"), "\"Jita\"");
    // Without a mode the list is replaced, not extended, so it now holds Tanoo alone.
    ASSERT_TRUE(pi_change_systems({{"system", "tanoo"}}, hooks));
    EXPECT_EQ(raw_setting("pi_view"), "\"Jita\"") << "only adding switches the view";
    // Removing needs no static data.
    fs::remove(core::universe_db_path());
    // TANOO is matched against the stored Tanoo without regard to letter case. The list ends up
    // empty, but its key stays.
    auto removed = pi_change_systems({{"system", "TANOO"}, {"mode", "remove"}}, hooks);
    ASSERT_TRUE(removed) << removed.error().text;
    EXPECT_EQ(raw_setting(kPiSettingsKey), R"({"systems":[]})");
}

TEST_F(PiForms, FortyAddsAtOnceAllLand) {
    constexpr int kSystems = 40;
    std::string sql;
    // The id ranges lie apart from those in write_universe(), so no primary key clashes. The names
    // run from S00 to S39.
    for (int i = 0; i < kSystems; ++i)
        sql += fmt::format("INSERT INTO systems VALUES ({0}, 'S{1:02}', 0.5); INSERT INTO planets VALUES ({2}, {0}, 11, 1);",
                           30100000 + i, i, 40100000 + i);
    write_universe(sql);
    put_raw_setting(kPiSettingsKey, "{}");
    std::atomic<int> failures{0};
    {
        // As the server's blocking pool runs them: a few threads, each body
        // racing the others' read-change-store.
        constexpr int kThreads = 8;
        // Declared inside the block because a jthread joins when destroyed. Closing the block
        // waits for the threads, so the checks below see finished work.
        std::vector<std::jthread> posts;
        for (int t = 0; t < kThreads; ++t)
            posts.emplace_back([&, t] {
                // Each thread takes every eighth system, 0, 8, 16, 24, 32 for the first, so five
                // adds per thread cover the 40 without overlap. `t` is captured by value because
                // the loop outside keeps changing it.
                for (int i = t; i < kSystems; i += kThreads)
                    if (!pi_change_systems({{"system", fmt::format("s{:02}", i)}, {"mode", "add"}}, hooks)) ++failures;
            });
    }
    EXPECT_EQ(failures, 0);
    auto stored = pi_setting_for_edit(kPiSettingsKey);
    ASSERT_TRUE(stored);
    const auto& systems = stored->as_object().at("systems").as_array();
    EXPECT_EQ(systems.size(), static_cast<size_t>(kSystems));
    // The size alone could hide one lost add behind one duplicate. Forty entries with forty
    // different names rule that out.
    std::set<std::string> names;
    for (const auto& s : systems) names.insert(std::string(s.as_string()));
    EXPECT_EQ(names.size(), static_cast<size_t>(kSystems));
    // Each add asks for its own refresh; simultaneous ones aren't merged at this point.
    EXPECT_EQ(refreshes, kSystems);
}

// The fixture's constructor has cleared the views and no scan runs here, so there is no plan to
// build templates from and the caller is told to wait.
TEST_F(PiForms, TheTemplatesAnswerWaitsForAPlan) {
    auto got = pi_templates_body({});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, "The plan is still being worked out. Try again in a minute.");
}

}  // namespace
}  // namespace vantrel::app
