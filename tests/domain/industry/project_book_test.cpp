/*
 * Checks the reader and writer of the project book's JSON text, plus small queries over projects
 * and plan steps. The reader tests build texts with the helpers below, which splice one member
 * into an otherwise valid book, so a result can be put down to that member. Reading gives either a
 * whole Book or an error whose exact wording is compared. Writing goes through a JSON value to
 * compact text, and a round trip must give back the same bytes.
 */
#include "domain/industry/project_book.hpp"

#include "base/json_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using namespace std::string_literals;

// Compact text has no optional spaces, so tests can compare whole books as plain strings.
std::string written(const Book& book) { return json_compact(project_book_to_value(book)); }

// A project text with `member` spliced into its members.
std::string book_with_project(std::string_view member) {
    // Doubled braces come out as single ones and the lone pair takes the member. The member has to
    // bring its own leading comma, since it follows `created`; an empty string leaves a project
    // with just its three required members.
    return fmt::format(R"({{"projects":[{{"id":7,"name":"Rifters","created":"2026-01-31T09:05:00Z"{}}}]}})", member);
}
std::string book_with_job_members(std::string_view members) {
    // Here the members fill the whole job object, so they start without a comma. That lets a test
    // leave out or replace a required member, which book_with_job can't do.
    return book_with_project(fmt::format(R"(,"jobs":[{{{}}}])", members));
}
std::string book_with_job(std::string_view member) {
    // The three members given here are the ones a job can't do without. Passing one of them again
    // makes a duplicate, which the reader refuses.
    return book_with_job_members(fmt::format(R"("id":9,"type_id":587,"runs":3{})", member));
}

TEST(ProjectBookReader, FillsDefaultsOfEveryOptionalMember) {
    // An empty object is a complete book: no top-level member is required.
    EXPECT_EQ(MUST(project_book_from_text("{}")), Book{});
    // A null `esi_job` reads the same as an absent one, unlike null for `jobs` or `notes`, which
    // is refused.
    const Book book = MUST(project_book_from_text(book_with_job(R"(,"esi_job":null)")));
    ASSERT_EQ(book.projects.size(), 1u);
    const Project& p = book.projects[0];
    EXPECT_EQ(p.id, 7u);
    EXPECT_FALSE(p.archived);
    EXPECT_EQ(p.build_at, 0);
    EXPECT_EQ(p.notes, "");
    ASSERT_EQ(p.jobs.size(), 1u);
    const Job& j = p.jobs[0];
    // The one numeric default checked here that isn't 0.
    EXPECT_EQ(j.per_run, 1);
    EXPECT_EQ(j.status, ProjectStatus::planned);
    EXPECT_FALSE(j.esi_job.has_value());
    EXPECT_EQ(j.pilot, 0);
    EXPECT_EQ(j.end, "");
    EXPECT_EQ(j.game, "");

    const Book target = MUST(project_book_from_text(book_with_project(R"(,"targets":[{"type_id":587,"want":2}])")));
    // A target without a purpose is kept, not sold.
    EXPECT_EQ(target.projects[0].targets[0], (Target{587, 2, Purpose::keep}));
    // Repeated ids collapse because both members are sets, so 5,3,5 becomes 3 and 5, and the
    // writer then lists them in ascending order.
    const Book sets = MUST(project_book_from_text(R"({"claimed_sales":[5,3,5],"ignored_jobs":[-1,-1]})"));
    EXPECT_EQ(sets.claimed_sales, (std::set<int64_t>{3, 5}));
    EXPECT_EQ(sets.ignored_jobs, (std::set<int64_t>{-1}));
    EXPECT_EQ(written(sets), R"({"claimed_sales":[3,5],"ignored_jobs":[-1],"next_id":0,"projects":[]})");
}

TEST(ProjectBookReader, ReadsEachMembersValues) {
    // Each row carries its own check, as the rows look at members of different types. The check
    // runs after the read has succeeded, so it may index projects[0] and jobs[0] directly.
    struct Case {
        std::string text;
        std::function<bool(const Book&)> holds;
    };
    // Status is accepted as a plain string or as an object with the variant as its key and null as
    // its value. A whole number is fine for a fee, ids run up to the top of the unsigned range,
    // and an unknown member such as `color` is skipped. Keys of `choices` are parsed as numbers,
    // so "034" and "34" are the same key and the later value, false, wins.
    const Case cases[] = {
        {book_with_job(R"(,"status":"Selling")"), [](const Book& b) { return b.projects[0].jobs[0].status == ProjectStatus::selling; }},
        {book_with_job(R"(,"status":{"Done":null})"), [](const Book& b) { return b.projects[0].jobs[0].status == ProjectStatus::done; }},
        {book_with_job(R"(,"fee":12)"), [](const Book& b) { return b.projects[0].jobs[0].fee == 12.0; }},
        {book_with_job(R"(,"esi_job":-4)"), [](const Book& b) { return b.projects[0].jobs[0].esi_job == -4; }},
        {book_with_job_members(R"("id":18446744073709551615,"type_id":587,"runs":3)"),
         [](const Book& b) { return b.projects[0].jobs[0].id == 18446744073709551615u; }},
        {R"({"next_id":18446744073709551615})", [](const Book& b) { return b.next_id == 18446744073709551615u; }},
        {R"({"next_id":9223372036854775808})", [](const Book& b) { return b.next_id == 9223372036854775808u; }},
        {book_with_job_members(R"("id":9,"type_id":-9223372036854775808,"runs":3)"),
         [](const Book& b) { return b.projects[0].jobs[0].type_id == INT64_MIN; }},
        {book_with_project(R"(,"choices":{"34":true,"-5":false})"),
         [](const Book& b) { return b.projects[0].choices == std::map<int64_t, bool>{{-5, false}, {34, true}}; }},
        {book_with_project(R"(,"choices":{"034":true,"34":false})"),
         [](const Book& b) { return b.projects[0].choices == std::map<int64_t, bool>{{34, false}}; }},
        {book_with_project(R"(,"color":"red","notes":"x")"), [](const Book& b) { return b.projects[0].notes == "x"; }},
    };
    for (const auto& c : cases) {
        auto book = project_book_from_text(c.text);
        // ASSERT rather than EXPECT, because the next line dereferences the result. The streamed
        // error is evaluated just when the assertion fails, which is when there is an error to
        // read.
        ASSERT_TRUE(book.has_value()) << c.text << ": " << book.error().text;
        EXPECT_TRUE(c.holds(*book)) << c.text;
    }
}

TEST(ProjectBookReader, RefusesTheWholeBookOnAnyFault) {
    struct Case {
        std::string text;
        std::string error;
    };
    // These texts are part of the reader's messages: every integer member names the full range it
    // takes, and the unsigned and signed ranges differ at both ends.
    const std::string u64_range = "an integer from 0 to 18446744073709551615";
    const std::string i64_range = "an integer from -9223372036854775808 to 9223372036854775807";
    // Integers are judged by how they are written, so 2.0 and 1e3 are refused although their
    // values are whole. A duplicate is reported before its value is looked at: the second `runs`
    // of 2.5 gives the duplicate error, not the type error. When several members are missing, one
    // is named, in a fixed order: an empty job reports `id`, then `type_id`, then `runs` as they
    // are filled in. A bad array element is reported under the array's name.
    const Case cases[] = {
        {"[]", "invalid type for `the book`: expected an object"},
        {R"({"next_id":-1})", "invalid type for `next_id`: expected " + u64_range},
        {R"({"next_id":2.0})", "invalid type for `next_id`: expected " + u64_range},
        {R"({"next_id":1e3})", "invalid type for `next_id`: expected " + u64_range},
        {R"({"next_id":18446744073709551616})", "invalid type for `next_id`: expected " + u64_range},
        {R"({"next_id":1,"next_id":2})", "duplicate field `next_id`"},
        {book_with_job(R"(,"runs":4)"), "duplicate field `runs`"},
        {book_with_job_members(R"("id":9,"type_id":9223372036854775808,"runs":3)"), "invalid type for `type_id`: expected " + i64_range},
        {book_with_job(R"(,"pilot":18446744073709551615)"), "invalid type for `pilot`: expected " + i64_range},
        {book_with_job(R"(,"esi_job":9223372036854775808)"), "invalid type for `esi_job`: expected " + i64_range},
        {book_with_project(R"(,"build_at":9223372036854775808)"), "invalid type for `build_at`: expected " + i64_range},
        {R"({"claimed_sales":[9223372036854775808]})", "invalid type for `claimed_sales`: expected " + i64_range},
        {R"({"ignored_jobs":[1.5]})", "invalid type for `ignored_jobs`: expected " + i64_range},
        {R"({"projects":[{"id":18446744073709551616,"name":"a","created":"b"}]})",
         "invalid type for `id`: expected " + u64_range},
        {book_with_job(R"(,"runs":2.5)"), "duplicate field `runs`"},
        {R"({"projects":[{"id":1,"name":"a","created":"b","jobs":[{"id":2,"type_id":3,"runs":2.5}]}]})",
         "invalid type for `runs`: expected " + i64_range},
        {book_with_job(R"(,"status":"planned")"),
         "unknown variant `planned` for `status`, expected one of `Planned`, `Buying`, `Building`, `Done`, `Selling`, `Sold`"},
        {book_with_job(R"(,"status":3)"),
         "invalid type for `status`: expected one of `Planned`, `Buying`, `Building`, `Done`, `Selling`, `Sold`"},
        {book_with_project(R"(,"targets":[{"type_id":1,"want":1,"purpose":"Buy"}])"),
         "unknown variant `Buy` for `purpose`, expected one of `Keep`, `Sell`"},
        {book_with_project(R"(,"targets":[{"want":1}])"), "missing field `type_id`"},
        {book_with_project(R"(,"targets":[{}])"), "missing field `type_id`"},
        {book_with_project(R"(,"targets":[{"type_id":1}])"), "missing field `want`"},
        {R"({"projects":[{"id":1,"name":"a","created":"b","jobs":[{}]}]})", "missing field `id`"},
        {R"({"projects":[{"id":1,"name":"a","created":"b","jobs":[{"id":2}]}]})", "missing field `type_id`"},
        {R"({"projects":[{"id":1,"name":"a","created":"b","jobs":[{"id":2,"type_id":3}]}]})", "missing field `runs`"},
        {book_with_project(R"(,"costs":[{}])"), "missing field `label`"},
        {book_with_project(R"(,"costs":[{"label":"x"}])"), "missing field `isk`"},
        {R"({"projects":[{}]})", "missing field `id`"},
        {R"({"projects":[{"id":1}]})", "missing field `name`"},
        {R"({"projects":[{"id":1,"name":"a"}]})", "missing field `created`"},
        {R"({"projects":[{"id":1,"name":"a","created":"b"},{"id":2,"name":"c"}]})", "missing field `created`"},
        {book_with_project(R"(,"jobs":null)"), "invalid type for `jobs`: expected an array"},
        {book_with_job(R"(,"esi_job":"5")"), "invalid type for `esi_job`: expected " + i64_range},
        {book_with_job(R"(,"manual":0)"), "invalid type for `manual`: expected true or false"},
        {book_with_job(R"(,"fee":"1")"), "invalid type for `fee`: expected a number"},
        {book_with_project(R"(,"notes":null)"), "invalid type for `notes`: expected a string"},
        {book_with_project(R"(,"choices":{"abc":true})"), "invalid key `abc` in `choices`: expected a type id"},
        {book_with_project(R"(,"choices":{"+5":true})"), "invalid key `+5` in `choices`: expected a type id"},
        {book_with_project(R"(,"choices":{"":true})"), "invalid key `` in `choices`: expected a type id"},
        {book_with_project(R"(,"choices":{"5":1})"), "invalid type for `choices`: expected true or false"},
        {book_with_project(R"(,"choices":[])"), "invalid type for `choices`: expected an object"},
    };
    for (const auto& c : cases) {
        auto book = project_book_from_text(c.text);
        // Stops before error() is read from a result that holds a book.
        ASSERT_FALSE(book.has_value()) << c.text;
        EXPECT_EQ(book.error().text, c.error) << c.text;
    }
}

// Both ends past the signed range at every integer member: unsigned members take
// them, signed members refuse them.
TEST(ProjectBookReader, EachIntegerMemberKeepsItsOwnRange) {
    // Takes the id as text and pastes it in unchanged, so a number past the signed range reaches
    // the reader without passing through a C++ integer.
    const auto project_with = [](std::string_view id, std::string_view extra) {
        return fmt::format(R"({{"projects":[{{"id":{},"name":"a","created":"b"{}}}]}})", id, extra);
    };
    // Type and runs are parameters as well, so a large number can replace a required member
    // instead of duplicating it.
    const auto job_with = [&](std::string_view id, std::string_view type, std::string_view runs, std::string_view extra) {
        return project_with("1", fmt::format(R"(,"jobs":[{{"id":{},"type_id":{},"runs":{}{}}}])", id, type, runs, extra));
    };
    // The highest unsigned value and the first one past the signed maximum. Squeezed into a signed
    // 64-bit integer they would wrap to -1 and to the lowest value, so a reader that converts
    // without a range check would take them silently.
    for (std::string_view big : {"18446744073709551615", "9223372036854775808"}) {
        const auto v = std::string(big);
        // An owned string, since the literals below are joined to it with +, which a string_view
        // doesn't offer here.
        const std::string accepted[] = {
            fmt::format(R"({{"next_id":{}}})", v),
            project_with(v, ""),
            job_with(v, "1", "1", ""),
        };
        for (const auto& text : accepted) EXPECT_TRUE(project_book_from_text(text).has_value()) << text;
        // Each text puts the number in one signed member and leaves the rest valid. The second
        // half of the pair is the name the error must carry, so a refusal for some other reason
        // fails the test.
        const std::pair<std::string, std::string> refused[] = {
            {project_with("1", ",\"build_at\":" + v), "build_at"},
            {project_with("1", R"(,"targets":[{"type_id":)" + v + R"(,"want":1}])"), "type_id"},
            {project_with("1", R"(,"targets":[{"type_id":1,"want":)" + v + "}]"), "want"},
            {job_with("1", v, "1", ""), "type_id"},
            {job_with("1", "1", v, ""), "runs"},
            {job_with("1", "1", "1", ",\"pilot\":" + v), "pilot"},
            {job_with("1", "1", "1", ",\"esi_job\":" + v), "esi_job"},
            {job_with("1", "1", "1", ",\"per_run\":" + v), "per_run"},
            {job_with("1", "1", "1", ",\"sold\":" + v), "sold"},
            {fmt::format(R"({{"claimed_sales":[{}]}})", v), "claimed_sales"},
            {fmt::format(R"({{"ignored_jobs":[{}]}})", v), "ignored_jobs"},
        };
        for (const auto& [text, member] : refused) {
            auto book = project_book_from_text(text);
            ASSERT_FALSE(book.has_value()) << text;
            EXPECT_EQ(book.error().text, "invalid type for `" + member +
                                             "`: expected an integer from -9223372036854775808 to 9223372036854775807")
                << text;
        }
    }
}

TEST(ProjectBookWriter, WritesEveryMemberInByteOrderAndRoundTrips) {
    Book one;
    one.next_id = 2;
    // The members not named keep their defaults, and the text wanted below shows that the writer
    // still puts them out, empty lists and zeros included.
    one.projects.push_back(Project{.id = 1, .name = "Rifters", .created = "2026-01-31T09:05:00Z"});
    EXPECT_EQ(written(one),
              R"({"claimed_sales":[],"ignored_jobs":[],"next_id":2,"projects":[{"archived":false,"build_at":0,)"
              R"("choices":{},"costs":[],"created":"2026-01-31T09:05:00Z","id":1,"jobs":[],"name":"Rifters",)"
              R"("notes":"","targets":[]}]})");

    // Already in the form the writer produces, so reading and writing must not change a byte. Keys
    // of `choices` sort as text, not as numbers: "100" comes before "20" because 1 sorts before 2,
    // although the map in memory orders 20 before 100. A zero revenue keeps its .0, a large cost
    // uses an exponent, and quotes in the name stay escaped.
    const std::string canonical =
        R"({"claimed_sales":[-3,7],"ignored_jobs":[11],"next_id":18446744073709551615,"projects":[{"archived":true,)"
        R"("build_at":1035466617946,"choices":{"-5":false,"100":true,"20":false},"costs":[{"isk":0.1,"label":"Haul"}],)"
        R"("created":"2026-01-31T09:05:00Z","id":3,"jobs":[{"created":"","end":"2026-02-01T00:00:00Z","esi_job":null,)"
        R"("fee":1234.5,"game":"active","id":4,"manual":true,"material_cost":1e+16,"per_run":1,"pilot":90000001,)"
        R"("revenue":0.0,"runs":10,"sold":0,"status":"Selling","type_id":587}],"name":"R \"1\"","notes":"n",)"
        R"("targets":[{"purpose":"Sell","type_id":587,"want":10}]}]})";
    const Book book = MUST(project_book_from_text(canonical));
    EXPECT_EQ(written(book), canonical);
    // The key is text in the file but a number in memory. This also shows the value survived the
    // read itself, not just the round trip.
    EXPECT_EQ(book.projects[0].choices.at(100), true);
}

TEST(ProjectBookWriter, TellsAFiniteBookFromOneWithoutAForm) {
    Book book;
    // Finite amounts in a job and in a cost, as a base that passes before one value at a time is
    // spoiled.
    book.projects.push_back(Project{.jobs = {Job{.fee = 1}}, .costs = {Cost{"x", 2}}});
    EXPECT_TRUE(project_book_finite(book));
    // JSON has no number for NaN or the infinities, so a book holding one can't be written as it
    // stands and has to be told apart beforehand.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        Book b = book;
        b.projects[0].costs[0].isk = bad;
        EXPECT_FALSE(project_book_finite(b));
        // Starts again from the finite book; otherwise the bad cost from the step before would
        // make the next check pass whatever it did with revenue.
        b = book;
        b.projects[0].jobs[0].revenue = bad;
        EXPECT_FALSE(project_book_finite(b));
        b = book;
        b.projects[0].jobs[0].material_cost = bad;
        EXPECT_FALSE(project_book_finite(b));
    }
}

TEST(ProjectBookPieces, SetsDatesPricesAndRunsToPlan) {
    // The archived project holds the one sell target 12, and two dates differ just by a trailing
    // T, so the checks below can tell the sets apart and show how dates are compared.
    std::vector<Project> projects{
        Project{.id = 1, .created = "2026-03-01", .targets = {{10, 1, Purpose::sell}, {11, 1, Purpose::keep}}},
        Project{.id = 2, .created = "2026-02-15", .archived = true, .targets = {{12, 1, Purpose::sell}}},
        Project{.id = 3, .created = "2026-02-15T", .targets = {{13, 1, Purpose::keep}}},
    };
    EXPECT_EQ(active_target_type_ids(projects), (std::set<int64_t>{10, 11, 13}));
    // Type 12 is in this set but not in the one above: archiving takes a project out of the active
    // targets, while its sell targets still count.
    EXPECT_EQ(sell_target_type_ids(projects), (std::set<int64_t>{10, 12}));
    // Dates are compared as text, where a prefix sorts first, so 2026-02-15 comes before
    // 2026-02-15T. The archived project supplies it, so archived ones count here too.
    EXPECT_EQ(earliest_project_created(projects, "2027"), "2026-02-15");
    // The second argument takes part in the comparison: it wins when it is earlier than every
    // project, and is returned as it is when there are none.
    EXPECT_EQ(earliest_project_created(projects, "2026-01"), "2026-01");
    EXPECT_EQ(earliest_project_created({}, "x"), "x");

    const std::vector<int64_t> ids{3, 1, 2};
    // An id without a price, 3, is left out rather than given 0, and a price nobody asked for, 4,
    // is dropped.
    EXPECT_EQ(prices_of(ids, {{1, 5.0}, {2, 6.0}, {4, 7.0}}), (std::unordered_map<int64_t, double>{{1, 5.0}, {2, 6.0}}));

    struct Case {
        std::vector<PlanStep> steps;
        int64_t runs;
    };
    // Runs are what is left to cover, divided by units per run and rounded up: 250 - 100 = 150,
    // and 150 / 40 = 3.75 gives 4. Steps that aren't made add nothing. The runs of the steps are
    // summed, and the sum stays at INT64_MAX where adding 5 would overflow.
    const Case cases[] = {
        {{PlanStep{.need = 250, .covered = 100, .units_per_run = 40, .make = true}}, 4},
        {{PlanStep{.need = 250, .covered = 100, .units_per_run = 40, .make = false}}, 0},
        {{PlanStep{.need = 5, .covered = 5, .units_per_run = 1, .make = true}}, 0},
        {{PlanStep{.need = 7, .covered = 0, .units_per_run = 0, .make = true}}, 7},   // no blueprint: a unit a run
        {{PlanStep{.need = INT64_MAX, .units_per_run = 1, .make = true}, PlanStep{.need = 5, .units_per_run = 1, .make = true}},
         INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_to_plan(c.steps), c.runs);
}

}  // namespace
}  // namespace vantrel::domain
