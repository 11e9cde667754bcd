/*
 * Drives the industry project form from its raw fields to the saved book. A test stores a known
 * book, sends form pairs through `act`, and compares the returned address, note and success flag
 * as well as what is stored afterwards. Refused actions are checked against the raw setting, which
 * must be unchanged. Planning jobs and choosing pilots also need a finished scan, which
 * `scanned()` runs through the real worker. The last test goes through the router, so redirects
 * and the handling of a thrown error are covered too.
 */
#include "app/industry/project_actions.hpp"

#include "app/industry/project_job_actions.hpp"
#include "app/industry/project_routes.hpp"
#include "app/industry/project_store.hpp"
#include "app/industry/project_upkeep.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/industry/industry_project.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// Tests read the stored text under this key directly, to see that a refused action left it as it
// was.
constexpr std::string_view kKey = "industry_projects";
// These ids match the rows written by the fixture. Type 701, which makes plates, has a recipe
// there but no type record.
constexpr int64_t kRifter = 587, kRifterBp = 691, kPlate = 700, kArger = 600;
constexpr int64_t kAna = 9001, kBen = 9002;
constexpr int64_t kIndustry = 3380, kMassProduction = 3387;
constexpr std::string_view kNow = "2026-03-10T12:00:00Z";

// A static-data file with a ship built from plates, a module with a non-ASCII
// name, and the two skills the pilots need; the page clock stands at kNow.
class ProjectActionsTest : public ::testing::Test {
protected:
    test::TempHome home;
    // The same moment as `kNow`, in Unix seconds, so a project or job made during a test carries
    // `kNow` as its created time.
    test::FakePageClock clock{1773144000};

    ProjectActionsTest() {
        // Industry state and static tables outlive a single test, so both are cleared before the
        // new data file is written. Otherwise a test could read tables loaded from an earlier
        // home.
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
        test::write_installed_universe(
            "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
            " (3380, 'Industry', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0),"
            " (3387, 'Mass Production', 268, 'Production', 16, 'Skill', NULL, 1, 0.01, 0),"
            " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),"
            " (691, 'Rifter Blueprint', 105, 'Frigate Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 0),"
            " (600, 'ÄRGER Module', 60, 'Module', 7, 'Module', NULL, 1, 5, 1),"
            " (700, 'Plate', 60, 'Module', 7, 'Module', NULL, 1, 5, 1);"
            "INSERT INTO bp_activity VALUES (691, 'manufacturing', 3600, 587, 1), (701, 'manufacturing', 600, 700, 10);"
            "INSERT INTO bp_materials VALUES (691, 700, 5), (691, 34, 100), (701, 34, 10);"
            "INSERT INTO bp_skills VALUES (691, 3380, 1);");
    }
    ~ProjectActionsTest() override {
        // Take the scan work away first, then wait for the threads, and reset last. A worker still
        // running after the reset could write its result into the state of the next test.
        set_industry_scan_work({});
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
        reset_project_static_tables_for_tests();
    }

    // Ana and Ben can both build Rifters with 5 free slots; `blueprints` are Ana's.
    static void scanned(std::vector<OwnedBlueprint> blueprints = {}) {
        IndustryScan s;
        s.build_station = 60003760;
        s.structure = {1.0, 1.0, 0.0};
        s.skill_index = {{"Industry", kIndustry}, {"Mass Production", kMassProduction}};
        for (int64_t id : {kAna, kBen})
            s.pilots.push_back(ScanPilot{.name = id == kAna ? "Ana" : "Ben",
                                         .character_id = id,
                                         .skills = {{kIndustry, 1}, {kMassProduction, 4}}});
        s.pilots[0].blueprints = std::move(blueprints);
        // The lambda keeps its own copy of the scan, because the worker may run it after this
        // function's variable is gone.
        set_industry_scan_work([s] { return std::expected<IndustryScan, std::string>(s); });
        ASSERT_TRUE(ensure_industry_worker().has_value());
        // Waiting for the thread makes the scan's result available before the test acts. Without
        // it, the check on the next line would race with the worker.
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        ASSERT_TRUE(industry_view().last_scan);
    }

    static void store(const domain::Book& book) { MUST(save_project_book(book)); }
    static domain::Book stored() { return MUST(load_project_book()); }

    static domain::Project rifters(uint64_t id = 5) {
        // The order of the targets matters: tests that name a row by index use 0 for the Rifters
        // and 1 for the plates.
        return domain::Project{.id = id,
                               .name = "Rifters",
                               .created = "2026-03-01T10:00:00Z",
                               .targets = {domain::Target{kRifter, 3, domain::Purpose::keep},
                                           domain::Target{kPlate, 7, domain::Purpose::sell}}};
    }

    static ProjectActionResult act(FormPairs form) { return apply_project_action(form); }
    static ProjectActionResult ok_at(std::string address, std::string note = "") {
        return {std::move(address), std::move(note), true};
    }
    static ProjectActionResult bad_at(std::string address, std::string_view note) {
        return {std::move(address), std::string(note), false};
    }
};

TEST_F(ProjectActionsTest, FieldsNumbersAndIdsAreReadExactly) {
    // Field "e" is one more than the largest unsigned 64-bit number, "f" is that number, and "g"
    // is one more than the largest signed one. They show that overflow is refused and never
    // wrapped around.
    const FormPairs form{{"p", "\u2003 7\u00A0"}, {"p", "8"}, {"a", "+7"},   {"b", "-0"}, {"c", "1,000"},
                         {"d", " 7 "},             {"e", "18446744073709551616"},          {"f", "18446744073709551615"},
                         {"g", "9223372036854775808"}, {"h", "-9223372036854775808"},        {"i", ""}};
    EXPECT_EQ(form_field(form, "p"), "7") << "the first pair, Unicode white space trimmed";
    EXPECT_EQ(form_field(form, "missing"), "");
    struct Case {
        std::string_view name;
        std::optional<int64_t> whole;
        std::optional<uint64_t> id;
    };
    // An id can use the full unsigned range but is never zero or negative, so "-0" is a number and
    // not an id. "1,000" is neither, because commas aren't accepted here.
    const Case cases[] = {
        {"a", 7, 7},
        {"b", 0, std::nullopt},
        {"c", std::nullopt, std::nullopt},
        {"d", 7, 7},
        {"e", std::nullopt, std::nullopt},
        {"f", std::nullopt, 18446744073709551615ULL},
        {"g", std::nullopt, 9223372036854775808ULL},
        {"h", INT64_MIN, std::nullopt},
        {"i", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form_whole_number(form, c.name), c.whole) << c.name;
        EXPECT_EQ(form_id(form, c.name), c.id) << c.name;
    }
}

TEST_F(ProjectActionsTest, ReadsIskAmountsTheWayPlayersTypeThem) {
    // Commas are dropped as thousands separators, so "1,5m" is 15 million and not 1.5. The largest
    // amount lies just under 1e15: fifteen nines pass, while "1e15" and "1000000b", the same
    // amount, are refused. Hex, "inf" and "nan" are refused too, although common number parsers
    // take them.
    const std::pair<std::string_view, std::optional<double>> cases[] = {
        {"1.5m", 1.5e6},        {"250k ISK", 250e3},     {"1,234,567", 1234567},  {"1,5m", 15e6},
        {"2b", 2e9},            {"0", 0},                {"-0", 0},               {"-5", std::nullopt},
        {"1.5 million", std::nullopt}, {"m", std::nullopt}, {"1000000b", std::nullopt}, {"999999999999999", 999999999999999},
        {"1e15", std::nullopt}, {"2e3", 2000},           {".5k", 500},            {"5.", 5},
        {"+3", 3},              {" 4\u00A0000 iskisk ", 4000}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"0x10", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt},      {"isk", std::nullopt},
        {"1.2.3", std::nullopt}, {"e5", std::nullopt},   {"1e", std::nullopt},    {"5K", 5000},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_isk_amount(text), want) << text;
    // A negative zero compares equal to 0, so the loop above can't see it. The sign needs a check
    // of its own.
    EXPECT_FALSE(std::signbit(*parse_isk_amount("-0")));
}

TEST_F(ProjectActionsTest, FindsTheTargetRowByTypeBeforeIndex) {
    const domain::Project p = rifters();
    // A readable type settles the matter: type 34 isn't a target, so index 0 is not used instead.
    // The index counts only when the type is absent or unreadable. Index 2 is past the two rows,
    // and "-0" is refused as an index although it reads as a whole number elsewhere.
    const std::pair<FormPairs, std::optional<size_t>> cases[] = {
        {{{"type", "700"}}, 1},
        {{{"type", "700"}, {"i", "0"}}, 1},
        {{{"type", "34"}, {"i", "0"}}, std::nullopt},
        {{{"type", "x"}, {"i", "+1"}}, 1},
        {{{"i", "2"}}, std::nullopt},
        {{{"i", "-0"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [form, want] : cases) EXPECT_EQ(find_target_row(form, p), want) << testing::PrintToString(form);
}

TEST_F(ProjectActionsTest, MergingTargetsIsAllOrNothing) {
    domain::Project p = rifters();
    // 9,999,999 plus the pasted 2 is one over the limit of 10 million.
    p.targets[0].want = 9'999'999;
    // The line that breaks the limit comes last, so a merge that applied lines as it went would
    // already have added the others.
    const std::vector<std::pair<int64_t, int64_t>> paste{{kArger, 4}, {kPlate, 0}, {kRifter, 2}};
    const auto refused = merge_targets(p, paste);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, domain::kProjectQuantityText);
    // Neither the new type nor the extra plate is there after the refusal.
    EXPECT_EQ(p.targets, (std::vector<domain::Target>{{kRifter, 9'999'999}, {kPlate, 7, domain::Purpose::sell}}));
    // One unit fewer brings the sum to exactly 10 million, which is allowed. The pasted quantity
    // of 0 counts as 1, taking the plates from 7 to 8, and the unknown type goes to the end.
    p.targets[0].want = 9'999'998;
    MUST(merge_targets(p, paste));
    EXPECT_EQ(p.targets, (std::vector<domain::Target>{{kRifter, 10'000'000},
                                                      {kPlate, 8, domain::Purpose::sell},
                                                      {kArger, 4}}));
}

TEST_F(ProjectActionsTest, BatchesAStepFromCopiesFirst) {
    // Runs of -1 stand for an original and 0 for a copy that is used up.
    auto copy = [](int64_t owner, int64_t runs) {
        return OwnedBlueprintFor{"", owner, OwnedBlueprint{.type_id = kRifterBp, .runs = runs}};
    };
    using B = JobBatch;
    struct Case {
        const char* why;
        std::vector<OwnedBlueprintFor> owned;
        std::vector<JobBatch> want;
    };
    // Without copies, 100 runs split into 30, 30, 30 and 10. With copies of 25 and 50 runs, each
    // copy is used up by its own pilot in batches of at most 30, and the 25 runs left over go to
    // nobody. Owning an original makes the copies irrelevant, and a spent copy changes nothing.
    const Case cases[] = {
        {"no blueprint", {}, {B{30}, B{30}, B{30}, B{10}}},
        {"two copies", {copy(kAna, 25), copy(kBen, 50)}, {B{25, kAna}, B{30, kBen}, B{20, kBen}, B{25}}},
        {"an original owned", {copy(kAna, -1), copy(kBen, 50)}, {B{30}, B{30}, B{30}, B{10}}},
        {"a spent copy", {copy(kAna, 0)}, {B{30}, B{30}, B{30}, B{10}}},
    };
    for (const auto& c : cases) {
        const StepBatches b = step_batches(100, 30, c.owned);
        EXPECT_EQ(step_job_batches(b), c.want) << c.why;
        EXPECT_EQ(step_batch_count(b), static_cast<int64_t>(c.want.size())) << c.why;
    }
    // The longest batch alone would need four jobs, but a job can't span two copies, so each
    // one-run copy needs its own.
    std::vector<OwnedBlueprintFor> hundred(100, copy(kAna, 1));
    EXPECT_EQ(step_batch_count(step_batches(100, 30, hundred)), 100) << "one batch for every one-run copy";
    // The count has to come from arithmetic. A list of that many batches could never fit in
    // memory.
    EXPECT_EQ(step_batch_count(step_batches(int64_t{1} << 62, 1, {})), int64_t{1} << 62) << "counted, never made";
}

TEST_F(ProjectActionsTest, NewMakesAProjectFromAnItemOrAName) {
    struct Case {
        std::string text;
        std::string name;
        std::vector<domain::Target> targets;
        std::string note;
    };
    const std::string long_name(100, 'x');
    // A name that matches an item makes that item the first target, and a blueprint's name stands
    // for what it builds. Matching ignores case for non-ASCII letters as well. Other text becomes
    // a plain project name, cut at 80 characters.
    const Case cases[] = {
        {"Rifter x5", "Rifter x5", {{kRifter, 5}}, "Made Rifter x5: every step and what you already have is below."},
        {"rifter blueprint", "Rifter", {{kRifter, 1}}, "Made Rifter: every step and what you already have is below."},
        {"ärger module", "ÄRGER Module", {{kArger, 1}},
         "Made ÄRGER Module: every step and what you already have is below."},
        {"Fleet doctrine", "Fleet doctrine", {}, "Made Fleet doctrine. Add what you want built."},
        {long_name, std::string(80, 'x'), {}, "Made " + std::string(80, 'x') + ". Add what you want built."},
    };
    // The cases add to the same book, so the ids count up from 1 and the newest project is at the
    // back.
    uint64_t id = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(act({{"do", "new"}, {"name", c.text}}), ok_at(project_address(id), c.note)) << c.text;
        const domain::Book book = stored();
        const domain::Project& p = book.projects.back();
        EXPECT_EQ(p.id, id) << c.text;
        EXPECT_EQ(p.name, c.name) << c.text;
        EXPECT_EQ(p.targets, c.targets) << c.text;
        EXPECT_EQ(p.created, kNow) << c.text;
        ++id;
    }
    const auto before = test::raw_setting(kKey);
    // White space counts as no name. In the next call the name is fine, but 10,000,001 is over the
    // quantity limit. Both send the player back to the list, since there is no project to show.
    EXPECT_EQ(act({{"do", "new"}, {"name", " "}}), bad_at(std::string(kProjectListAddress), kNewProjectEmptyText));
    EXPECT_EQ(act({{"do", "new"}, {"name", "Rifter x10000001"}}),
              bad_at(std::string(kProjectListAddress), domain::kProjectQuantityText));
    EXPECT_EQ(test::raw_setting(kKey), before);
}

TEST_F(ProjectActionsTest, TargetActionsChangeOnlyWhatTheyName) {
    store(domain::Book{.next_id = 6, .projects = {rifters()}});
    const std::string at = project_address(5);
    struct Case {
        FormPairs form;
        ProjectActionResult want;
        // Leaving this empty also means the stored text has to stay exactly the same, which the
        // loop checks.
        std::vector<domain::Target> targets;   // empty: unchanged
    };
    const std::vector<domain::Target> start = rifters().targets;
    // Lines naming the same item add up: Rifter and two from its blueprint take 3 to 6. Unknown
    // names are listed while the known ones are still added, and the action fails only when none
    // is known. A negative quantity becomes 1 when adding and 0 when setting. Purposes are matched
    // by exact case, so "Sell" ends up as keep. A project that is gone leads to its own address,
    // to the list if the id can't be read, or to the jobs page if the form came from there.
    const Case cases[] = {
        {{{"do", "add"}, {"p", "5"}, {"items", "Foo\nRifter x2"}},
         ok_at(at, "Added 1 item(s) to Rifters. Not found: Foo."),
         {{kRifter, 5}, start[1]}},
        {{{"do", "add"}, {"p", "5"}, {"items", "Rifter\nrifter blueprint x2\nPlate x4"}},
         ok_at(at, "Added 3 item(s) to Rifters."),
         {{kRifter, 6}, {kPlate, 11, domain::Purpose::sell}}},
        {{{"do", "add"}, {"p", "5"}, {"items", "Foo\nBar"}}, bad_at(at, "No item called Foo, Bar."), {}},
        {{{"do", "add"}, {"p", "5"}, {"items", " "}}, bad_at(at, kNothingToAddText), {}},
        {{{"do", "add_to"}, {"p", "5"}, {"type", "691"}, {"want", "-3"}},
         ok_at(at, "Added 1 item(s) to Rifters."),
         {{kRifter, 4}, start[1]}},
        {{{"do", "add_to"}, {"p", "5"}, {"type", "x"}}, bad_at(at, kNoItemText), {}},
        {{{"do", "want"}, {"p", "5"}, {"i", "1"}, {"want", "-5"}}, ok_at(at), {start[0], {kPlate, 0, domain::Purpose::sell}}},
        {{{"do", "want"}, {"p", "5"}, {"i", "1"}, {"want", "1,000"}}, bad_at(at, kTypeANumberText), {}},
        {{{"do", "want"}, {"p", "5"}, {"type", "34"}, {"i", "0"}, {"want", "1"}}, bad_at(at, kNoItemText), {}},
        {{{"do", "purpose"}, {"p", "5"}, {"type", "587"}, {"purpose", "sell"}},
         ok_at(at),
         {{kRifter, 3, domain::Purpose::sell}, start[1]}},
        {{{"do", "purpose"}, {"p", "5"}, {"type", "700"}, {"purpose", "Sell"}}, ok_at(at), {start[0], {kPlate, 7}}},
        {{{"do", "remove_target"}, {"p", "5"}, {"i", "0"}}, ok_at(at, "Removed Rifter."), {start[1]}},
        {{{"do", "remove_target"}, {"p", "5"}, {"i", "9"}}, bad_at(at, kNoItemText), {}},
        {{{"do", "frobnicate"}, {"p", "5"}}, bad_at(at, kUnknownActionText), {}},
        {{{"do", "add"}, {"items", "Rifter"}}, bad_at(std::string(kProjectListAddress), kProjectGoneText), {}},
        {{{"do", "add"}, {"p", "-1"}, {"items", "Rifter"}}, bad_at(std::string(kProjectListAddress), kProjectGoneText), {}},
        {{{"do", "want"}, {"p", "7"}, {"from", "jobs"}}, bad_at(std::string(kProjectJobsAddress), kProjectGoneText), {}},
        {{{"do", "want"}, {"p", "7"}, {"from", "x"}}, bad_at(project_address(7), kProjectGoneText), {}},
    };
    for (const auto& c : cases) {
        // Each case starts from the same book, because the successful ones change it.
        store(domain::Book{.next_id = 6, .projects = {rifters()}});
        const auto before = test::raw_setting(kKey);
        EXPECT_EQ(act(c.form), c.want) << testing::PrintToString(c.form);
        if (c.targets.empty()) EXPECT_EQ(test::raw_setting(kKey), before) << testing::PrintToString(c.form);
        else EXPECT_EQ(stored().projects[0].targets, c.targets) << testing::PrintToString(c.form);
    }
}

TEST_F(ProjectActionsTest, AddToANewProjectNamesItAfterTheItem) {
    store(domain::Book{.next_id = 6, .projects = {rifters()}});
    // Type 691 is the blueprint. Both the target and the project's name have to become the Rifter
    // it builds.
    EXPECT_EQ(act({{"do", "add_to"}, {"p", "new"}, {"type", "691"}, {"want", "2"}}),
              ok_at(project_address(6), "Added 1 item(s) to Rifter."));
    const domain::Book book = stored();
    ASSERT_EQ(book.projects.size(), 2u);
    EXPECT_EQ(book.projects[1], (domain::Project{.id = 6, .name = "Rifter", .created = std::string(kNow),
                                                 .targets = {{kRifter, 2}}}));
    // The project took id 6, so the next free id has moved on by one.
    EXPECT_EQ(book.next_id, 7u);
}

TEST_F(ProjectActionsTest, ChoosingToBuyDropsThePlannedJobsOfThatStep) {
    // Ana has originals for both steps, so by default the project makes its own plates.
    scanned({OwnedBlueprint{.type_id = kRifterBp, .runs = -1}, OwnedBlueprint{.type_id = 701, .runs = -1}});
    domain::Project p = rifters();
    domain::Job manual{.id = 8, .type_id = kPlate, .runs = 1, .manual = true};
    domain::Job linked{.id = 9, .type_id = kPlate, .runs = 1, .esi_job = 44};
    // Job 6 is the one that should go. Job 7 builds something else, and the manual and the linked
    // job are plates too but must stay, because they were set by hand or are tied to a job in the
    // game.
    p.jobs = {domain::Job{.id = 6, .type_id = kPlate, .runs = 2}, domain::Job{.id = 7, .type_id = kRifter, .runs = 3},
              manual, linked};
    store(domain::Book{.next_id = 10, .projects = {p}});
    EXPECT_EQ(act({{"do", "choose"}, {"p", "5"}, {"type", "700"}, {"make", "2"}}), ok_at(project_address(5)));
    EXPECT_EQ(stored().projects[0].jobs.size(), 4u) << "the rule still makes plates";
    EXPECT_EQ(act({{"do", "choose"}, {"p", "5"}, {"type", "700"}, {"make", "0"}}), ok_at(project_address(5)));
    const domain::Project got = stored().projects[0];
    EXPECT_EQ(got.choices, (std::map<int64_t, bool>{{kPlate, false}}));
    // Job 6 alone is gone, and the others keep their order.
    EXPECT_EQ(got.jobs, (std::vector<domain::Job>{p.jobs[1], manual, linked}));
    EXPECT_EQ(act({{"do", "choose"}, {"p", "5"}, {"type", "7x"}, {"make", "1"}}), bad_at(project_address(5), kNoStepText));
    // A value that can't be read clears the player's choice and puts the step back under the rule.
    // It is answered as a success, while an unreadable type above is refused.
    EXPECT_EQ(act({{"do", "choose"}, {"p", "5"}, {"type", "700"}, {"make", "x"}}), ok_at(project_address(5)));
    EXPECT_TRUE(stored().projects[0].choices.empty());
}

TEST_F(ProjectActionsTest, PlanningJobsCountsEveryBatchAgainstTheLimit) {
    const std::string at = project_address(5);
    store(domain::Book{.projects = {rifters()}});
    // Planning needs the pilots, skills and blueprints of a scan, so it has to be refused before
    // the first one finishes.
    EXPECT_EQ(act({{"do", "plan_jobs"}, {"p", "5"}}), bad_at(at, kJobsNoScanYetText));

    // A hundred one-run copies make a hundred jobs, whatever the longest job allows.
    scanned(std::vector<OwnedBlueprint>(100, OwnedBlueprint{.type_id = kRifterBp, .runs = 1}));
    // The open jobs are for minerals, so they count toward the limit without covering any of the
    // 100 Rifters.
    auto book_with_open = [&](int64_t open) {
        domain::Project p = rifters();
        p.targets = {{kRifter, 100}};
        for (int64_t i = 0; i < open; ++i)
            p.jobs.push_back(domain::Job{.id = static_cast<uint64_t>(100 + i), .type_id = 34, .runs = 1});
        return domain::Book{.projects = {p}};
    };
    // 901 open jobs and 100 new ones make 1,001, one more than a project takes. The next try, with
    // 900, lands on the limit exactly.
    store(book_with_open(901));
    const auto before = test::raw_setting(kKey);
    EXPECT_EQ(act({{"do", "plan_jobs"}, {"p", "5"}}),
              bad_at(at, "That would be 1,001 jobs and a project takes 1,000. Lower the units, buy more of the steps, "
                         "or raise Longest job in Industry settings."));
    EXPECT_EQ(test::raw_setting(kKey), before);

    store(book_with_open(900));
    EXPECT_EQ(act({{"do", "plan_jobs"}, {"p", "5"}}),
              ok_at(at, "Planned 100 job(s) of at most 24 h. Start them in game: they move to Building by themselves."));
    const domain::Book book = stored();
    const auto& jobs = book.projects[0].jobs;
    ASSERT_EQ(jobs.size(), 1000u);
    for (size_t i = 900; i < jobs.size(); ++i) {
        // The open jobs have ids 100 to 999, so the new ones start at 1000 even though the stored
        // book named no next id. They go to Ana because the copies are hers.
        EXPECT_EQ(jobs[i], (domain::Job{.id = 1000 + i - 900, .type_id = kRifter, .runs = 1, .pilot = kAna,
                                        .created = std::string(kNow)}))
            << i;
    }
    EXPECT_EQ(book.next_id, 1100u);
    // Planning again has to find the Rifters covered by the jobs just made. Otherwise a second
    // click would double them.
    EXPECT_EQ(act({{"do", "plan_jobs"}, {"p", "5"}}), ok_at(at, std::string(kEveryStepPlannedText)));
}

TEST_F(ProjectActionsTest, PlannedJobsGoToTheLeastBusyAblePilot) {
    scanned();
    domain::Project p = rifters();
    // Thirty runs of one hour each, before skills, are too long for a single 24-hour job, so the
    // step is split in two.
    p.targets = {{kRifter, 30}};
    p.choices = {{kRifter, true}};   // made without anyone owning a blueprint
    p.jobs = {domain::Job{.id = 6, .type_id = 34, .runs = 1, .pilot = kAna}};
    store(domain::Book{.projects = {p}});
    const ProjectActionResult got = act({{"do", "plan_jobs"}, {"p", "5"}});
    ASSERT_TRUE(got.ok) << got.note;
    const std::vector<domain::Job> jobs = stored().projects[0].jobs;
    ASSERT_EQ(jobs.size(), 3u) << got.note;
    EXPECT_EQ(jobs[1].pilot, kBen) << "Ana has one job of the project waiting already";
    EXPECT_EQ(jobs[2].pilot, kAna) << "then both have one";
    // Just the sum is checked, so the way the runs are divided between the two jobs may change.
    EXPECT_EQ(jobs[1].runs + jobs[2].runs, 30);
}

TEST_F(ProjectActionsTest, JobActionsCorrectOneJob) {
    // The pilots that a job can be given to come from the scan, so it has to run first.
    scanned();
    const std::string at = project_address(5);
    // Job 6 is linked and building, so there are link, cost and time fields to lose. Job 10
    // belongs to another project, and naming it through project 5 has to fail.
    auto book = [] {
        domain::Project p = rifters();
        p.jobs = {domain::Job{.id = 6, .type_id = kRifter, .runs = 3, .status = domain::ProjectStatus::building,
                              .esi_job = 55, .end = "2026-03-09T00:00:00Z", .fee = 10, .material_cost = 20,
                              .game = "active"},
                  domain::Job{.id = 7, .type_id = kRifter, .runs = 1, .esi_job = 56}};
        domain::Project other = rifters(9);
        other.jobs = {domain::Job{.id = 10, .type_id = kRifter, .runs = 1}};
        return domain::Book{.next_id = 11, .projects = {p, other}};
    };
    struct Case {
        FormPairs form;
        ProjectActionResult want;
        std::set<int64_t> ignored;
    };
    // Sending a linked job back to planned, or removing it, puts its game job on the ignored list,
    // so the link that was undone is remembered. Marking it done keeps the link and ignores
    // nothing. Status names are matched without regard to case, but "finished" isn't one of them.
    const Case cases[] = {
        {{{"do", "job_status"}, {"p", "5"}, {"job", "6"}, {"status", "DONE"}}, ok_at(at), {}},
        {{{"do", "job_status"}, {"p", "5"}, {"job", "6"}, {"status", "planned"}},
         ok_at(at, std::string(kBackToPlannedText)), {55}},
        {{{"do", "job_status"}, {"p", "5"}, {"job", "6"}, {"status", "finished"}}, bad_at(at, kNoStatusText), {}},
        {{{"do", "job_status"}, {"p", "5"}, {"job", "10"}, {"status", "done"}}, bad_at(at, kNoJobText), {}},
        {{{"do", "job_pilot"}, {"p", "5"}, {"job", "6"}, {"pilot", "9002"}, {"from", "jobs"}},
         ok_at(std::string(kProjectJobsAddress)), {}},
        {{{"do", "job_pilot"}, {"p", "5"}, {"job", "6"}, {"pilot", "123"}}, bad_at(at, kNoSuchPilotText), {}},
        {{{"do", "job_remove"}, {"p", "5"}, {"job", "7"}}, ok_at(at, std::string(kJobRemovedText)), {56}},
        {{{"do", "job_remove"}, {"p", "5"}, {"job", "10"}}, bad_at(at, kNoJobText), {}},
    };
    for (const auto& c : cases) {
        store(book());
        const auto before = test::raw_setting(kKey);
        EXPECT_EQ(act(c.form), c.want) << testing::PrintToString(c.form);
        const domain::Book after = stored();
        EXPECT_EQ(after.ignored_jobs, c.ignored) << testing::PrintToString(c.form);
        if (!c.want.ok) EXPECT_EQ(test::raw_setting(kKey), before) << testing::PrintToString(c.form);
    }
    store(book());
    act({{"do", "job_status"}, {"p", "5"}, {"job", "6"}, {"status", "DONE"}});
    EXPECT_EQ(stored().projects[0].jobs[0].esi_job, 55) << "a status after Buying keeps the link";
    // The game still says active while the player says done, so the job is marked as set by hand.
    EXPECT_TRUE(stored().projects[0].jobs[0].manual) << "active implies Building";
    act({{"do", "job_status"}, {"p", "5"}, {"job", "6"}, {"status", "Planned"}});
    // Going back to planned clears the link, end time, fee, material cost and game state. What is
    // left equals a newly planned job.
    EXPECT_EQ(stored().projects[0].jobs[0], (domain::Job{.id = 6, .type_id = kRifter, .runs = 3}));
    act({{"do", "job_pilot"}, {"p", "5"}, {"job", "6"}, {"pilot", "9002"}});
    EXPECT_EQ(stored().projects[0].jobs[0].pilot, kBen);
    // Text that isn't a number takes the pilot off the job, while a number that matches no scanned
    // pilot is refused in the cases above.
    act({{"do", "job_pilot"}, {"p", "5"}, {"job", "6"}, {"pilot", "x"}});
    EXPECT_EQ(stored().projects[0].jobs[0].pilot, 0);
}

TEST_F(ProjectActionsTest, UpkeepActionsKeepTheProjectInOrder) {
    const std::string at = project_address(5);
    auto book = [] {
        domain::Project p = rifters();
        p.costs = {{"Hauling", 1e6}, {"BPC", 5e6}};
        p.jobs = {domain::Job{.id = 6, .type_id = kRifter, .runs = 1, .esi_job = 11},
                  domain::Job{.id = 7, .type_id = kRifter, .runs = 1, .esi_job = 12}};
        // Project 5 comes second in the book, so an action that simply took the first project
        // would be noticed.
        return domain::Book{.next_id = 8, .projects = {rifters(1), p}};
    };
    struct Case {
        FormPairs form;
        ProjectActionResult want;
        // No function means the action is refused and the stored text must not change.
        std::function<void(domain::Project&)> change;   // on project 5 of the stored book
    };
    const std::string hundred(100, 'n');
    // An empty name keeps the old one, and a place that isn't a number leaves the build place
    // unset. Reopening a project that is already open succeeds without a change. A cost with a
    // blank label is stored as "Other". Removing a cost needs both its index and its label, so a
    // page loaded before the list changed can't delete a different row; an index past the end gets
    // the same answer.
    const Case cases[] = {
        {{{"do", "edit"}, {"p", "5"}, {"name", ""}, {"build_at", "60003760"}}, ok_at(at, "Saved."),
         [](domain::Project& p) { p.build_at = 60003760; }},
        {{{"do", "edit"}, {"p", "5"}, {"name", hundred}, {"build_at", "abc"}}, ok_at(at, "Saved."),
         [](domain::Project& p) { p.name = std::string(80, 'n'); }},
        {{{"do", "archive"}, {"p", "5"}}, ok_at(at, "Archived Rifters. It stays under Archived."),
         [](domain::Project& p) { p.archived = true; }},
        {{{"do", "unarchive"}, {"p", "5"}}, ok_at(at, "Reopened Rifters."), [](domain::Project&) {}},
        {{{"do", "cost_add"}, {"p", "5"}, {"label", " "}, {"isk", "2.5m"}}, ok_at(at),
         [](domain::Project& p) { p.costs.push_back({"Other", 2.5e6}); }},
        {{{"do", "cost_add"}, {"p", "5"}, {"label", "x"}, {"isk", "lots"}}, bad_at(at, kIskAmountText), nullptr},
        {{{"do", "cost_remove"}, {"p", "5"}, {"i", "1"}, {"label", "BPC"}}, ok_at(at),
         [](domain::Project& p) { p.costs.pop_back(); }},
        {{{"do", "cost_remove"}, {"p", "5"}, {"i", "0"}, {"label", "BPC"}}, bad_at(at, kCostChangedText), nullptr},
        {{{"do", "cost_remove"}, {"p", "5"}, {"i", "2"}, {"label", "BPC"}}, bad_at(at, kCostChangedText), nullptr},
        {{{"do", "cost_remove"}, {"p", "5"}, {"i", "x"}}, bad_at(at, kNoCostText), nullptr},
    };
    for (const auto& c : cases) {
        store(book());
        const auto before = test::raw_setting(kKey);
        EXPECT_EQ(act(c.form), c.want) << testing::PrintToString(c.form);
        if (!c.change) {
            EXPECT_EQ(test::raw_setting(kKey), before) << testing::PrintToString(c.form);
            continue;
        }
        domain::Book want = book();
        c.change(want.projects[1]);
        // The whole book is compared, so a change to the other project or to the next id would
        // fail as well.
        EXPECT_EQ(stored(), want) << testing::PrintToString(c.form);
    }
    store(book());
    EXPECT_EQ(act({{"do", "delete"}, {"p", "5"}, {"from", "jobs"}}),
              ok_at(std::string(kProjectListAddress), "Deleted Rifters."));
    // The game jobs linked to the deleted project are remembered as ignored.
    EXPECT_EQ(stored().ignored_jobs, (std::set<int64_t>{11, 12}));
    EXPECT_EQ(stored().projects, (std::vector<domain::Project>{rifters(1)}));
}

TEST_F(ProjectActionsTest, NoActionSavesOverAnUnreadableBookOrWithoutStaticData) {
    // The loader doesn't accept this text as a book. Saving over it would destroy whatever the
    // player had, so each action, even an unknown one, has to stop and leave it alone.
    test::put_raw_setting(kKey, R"({"projects":[{"id":1,"name":"a"}]})");
    for (std::string_view action : {"new", "add", "plan_jobs", "edit", "delete", "cost_add", "frobnicate"}) {
        EXPECT_EQ(act({{"do", std::string(action)}, {"p", "1"}, {"name", "Rifter"}}),
                  bad_at(action == "delete" ? std::string(kProjectListAddress) : project_address(1),
                         kProjectBookUnreadableText))
            << action;
        EXPECT_EQ(test::raw_setting(kKey), R"({"projects":[{"id":1,"name":"a"}]})") << action;
    }

    store(domain::Book{.next_id = 6, .projects = {rifters()}});
    std::filesystem::remove(core::universe_db_path());
    // The tables may already be in memory, so removing the file isn't enough. They have to be
    // dropped as well to make the next action look for the file.
    reset_project_static_tables_for_tests();
    const auto before = test::raw_setting(kKey);
    const auto refused = act({{"do", "edit"}, {"p", "99"}, {"name", "x"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.note, kProjectGoneText) << "the static data is asked for before the project";
    EXPECT_EQ(test::raw_setting(kKey), before);
    // Making a project still works without static data, but "Rifter x5" can't be matched to an
    // item and becomes just a name, with no target.
    EXPECT_EQ(act({{"do", "new"}, {"name", "Rifter x5"}}),
              ok_at(project_address(6), "Made Rifter x5. Add what you want built."));
}

TEST_F(ProjectActionsTest, TheRouteRedirectsWithTheNoteAndSurvivesAThrowingAction) {
    Router router;
    add_project_routes(router);
    auto location = [](const Response& r) { return std::string(r.headers.get("location").value_or("")); };
    Response made = test::post_form(router, "/industry/project", "do=new&name=Fleet+doctrine");
    // Status 303 makes the browser fetch the next page with GET, so reloading it doesn't send the
    // form again.
    EXPECT_EQ(made.status, 303);
    EXPECT_EQ(location(made), "/industry?tab=projects&p=1&note=Made%20Fleet%20doctrine.%20Add%20what%20you%20want%20built.");
    Response refused = test::post_form(router, "/industry/project", "do=x&p=1&from=jobs");
    // A refused action adds `bad=1` to the address, and `from=jobs` picks the jobs page although a
    // project is named.
    EXPECT_EQ(location(refused), "/industry?tab=jobs&note=Unknown%20action.&bad=1");

    // A new project takes its created time from the page clock, so a clock that throws makes the
    // action fail partway through.
    const PageClock previous = set_page_clock({.unix_now = []() -> double { throw std::runtime_error("clock"); }});
    Response thrown = test::post_form(router, "/industry/project", "do=new&name=Boom");
    // Put the working clock back before the next request, which also needs a created time.
    set_page_clock(previous);
    EXPECT_EQ(location(thrown), "/industry?tab=projects&note=Couldn%27t%20save%20that.&bad=1");
    Response next = test::post_form(router, "/industry/project", "do=new&name=After");
    // The project is number 2, so the failed one neither was saved nor used up an id.
    EXPECT_EQ(location(next), "/industry?tab=projects&p=2&note=Made%20After.%20Add%20what%20you%20want%20built.")
        << "the lock was given back";
}

}  // namespace
}  // namespace vantrel::app
