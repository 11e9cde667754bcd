// fit-check and fit-find: the figure report of an EFT fit read through a small
// universe file, the JSON answer, the command line's usage and file errors, and
// the fit finder's query, page text and fit opening with stand-ins.
#include "app/bin/cli.hpp"
#include "app/bin/fit_commands.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "base/json_read.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"

#include "tests/support/fit_text_fixture.hpp"
#include "tests/support/fitting_data_builder.hpp"
#include "tests/support/fitting_tables.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using Strings = std::vector<std::string>;

// A frigate with odd slot counts (2.6 high, -0.4 rig) and one gun that needs
// 10 CPU, in the tables the fitting data loader reads.
constexpr std::string_view kFittingUniverse = R"sql(
INSERT INTO meta VALUES ('build', '3000000'), ('schema', '15');
INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),
    (484, '125mm Gatling AutoCannon I', 74, 'Projectile Weapon', 7, 'Module', 1, 1, 5, 1);
INSERT INTO dogma_attrs VALUES (48, 'cpuOutput', 0, 1, 1), (50, 'cpu', 0, 1, 0), (11, 'powerOutput', 0, 1, 1),
    (14, 'hiSlots', 0, 1, 1), (13, 'medSlots', 0, 1, 1), (12, 'lowSlots', 0, 1, 1), (1137, 'rigSlots', 0, 1, 1),
    (9, 'hp', 0, 1, 1);
INSERT INTO type_attrs VALUES (587, 48, 130), (587, 11, 1234.5), (587, 14, 2.6), (587, 13, 3), (587, 12, 4),
    (587, 1137, -0.4), (587, 9, 350), (484, 50, 10);
INSERT INTO type_effects VALUES (484, 12, 1), (484, 16, 0);
INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]'), (16, 'online', 4, '[]');
)sql";

// One module the universe knows and one line it doesn't, so a single fit covers both a used figure
// and the "not recognised" line.
constexpr std::string_view kEft = "[Rifter, Check]\n125mm Gatling AutoCannon I\nBlah Widget\n";

// Gives each test a temporary home with a small universe file in it, and runs commands through the
// same run function the program uses, with string streams in place of the terminal.
class FitCheckCommand : public ::testing::Test {
protected:
    test::TempHome home;

    // The loaded fitting data and skills are dropped first, so that a command reads the file
    // written here and not what an earlier test left in memory. The path's parent folder has to
    // exist before SQLite can create the file.
    void SetUp() override {
        reset_fitting_data_for_tests();
        reset_pilot_skills_for_tests();
        fs::create_directories(core::universe_db_path().parent_path());
        auto db = core::DbConn::open(core::universe_db_path());
        ASSERT_TRUE(db) << db.error().text;
        // The table definitions go first in the script, because the inserts that follow need their
        // tables to be there.
        auto done = db->exec(std::string(test::kLooseFittingTables) + std::string(kFittingUniverse));
        ASSERT_TRUE(done) << done.error().text;
    }
    // Dropped again, so that later tests don't see data that came from this temporary home.
    void TearDown() override {
        reset_fitting_data_for_tests();
        reset_pilot_skills_for_tests();
    }

    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is handed to a command. Binary mode keeps the bytes as given, which the test with
    // invalid UTF-8 relies on.
    fs::path write(std::string_view name, std::string_view text) {
        const fs::path path = home.root() / std::string(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Puts the program name in front of the words, as a real argument list has it. out and err are
    // replaced and not appended to, so a test can use the same two strings for several runs.
    int run_cli(const Strings& words, std::string& out, std::string& err) {
        Strings argv = {"vantrel"};
        argv.insert(argv.end(), words.begin(), words.end());
        std::ostringstream o, e;
        const int status = run(argv, {o, e});
        out = o.str();
        err = e.str();
        return status;
    }
};

// A final newline doesn't add an empty last line, so the size is the number of printed lines.
Strings lines_of(const std::string& text) {
    Strings out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(FitCheckCommand, TheEftReportListsEveryFigureInOrderThenPilotAndUnknownLines) {
    std::string out, err;
    ASSERT_EQ(run_cli({"fit-check", write("fit.txt", kEft).string()}, out, err), kExitOk) << err;
    EXPECT_EQ(err, "");
    const Strings lines = lines_of(out);
    // 58 figures, then the pilot line and one unrecognised line. It has to be an assertion, since
    // the loops and checks below index into the list.
    ASSERT_EQ(lines.size(), 60u) << out;
    const Strings labels = {
        "cpu used", "cpu", "power used", "power", "calibration used",
        "shield hp", "shield em resist", "shield thermal resist", "shield kinetic resist", "shield explosive resist",
        "shield ehp", "armor hp", "armor em resist", "armor thermal resist", "armor kinetic resist",
        "armor explosive resist", "armor ehp", "hull hp", "hull em resist", "hull thermal resist",
        "hull kinetic resist", "hull explosive resist", "hull ehp", "ehp", "turret dps", "missile dps", "drone dps",
        "dps", "dps with reloads", "volley", "capacitor", "capacitor recharge s", "capacitor use",
        "capacitor stable pct", "capacitor lasts s", "own shield hp/s", "own armor hp/s", "own hull hp/s",
        "own shield hp/s with reloads", "own armor hp/s with reloads", "remote shield hp/s", "remote armor hp/s",
        "remote cap gj/s", "neut gj/s", "speed", "align s", "signature", "warp au/s", "target range m",
        "scan resolution", "max targets", "sensor strength", "drone range m", "high slots", "mid slots",
        "low slots", "rig slots", "subsystem slots"};
    // Keeps the label list in step with the fixed indexes 58 and 59 used for the last two lines.
    ASSERT_EQ(labels.size(), 58u);
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(labels[i] + ": ")) << i << ": " << lines[i];
        const std::string value = lines[i].substr(labels[i].size() + 2);
        // From the point to the end there are five characters, the point included: "10.0000" has 7
        // characters and its point at 2, and 7 - 2 = 5.
        EXPECT_EQ(value.size() - value.find('.'), 5u) << "four digits after the point: " << lines[i];
    }
    // Figures that follow directly from the tables. The odd slot counts come out whole: 2.6 high
    // slots become 3 and -0.4 rig slots become 0 without a minus sign. The gun's need of 10 is all
    // the CPU used.
    const std::map<std::string, std::string> pinned = {
        {"cpu used", "10.0000"}, {"cpu", "130.0000"}, {"power", "1234.5000"}, {"hull hp", "350.0000"},
        {"high slots", "3.0000"}, {"mid slots", "3.0000"}, {"low slots", "4.0000"}, {"rig slots", "0.0000"},
        {"subsystem slots", "0.0000"}, {"dps", "0.0000"},
    };
    for (size_t i = 0; i < labels.size(); ++i) {
        // Labels that aren't pinned have had just their order and number format checked above.
        auto it = pinned.find(labels[i]);
        if (it != pinned.end()) {
            EXPECT_EQ(lines[i], labels[i] + ": " + it->second);
        }
    }
    EXPECT_EQ(lines[58], "pilot: All skills V");
    EXPECT_EQ(lines[59], "not recognised: Blah Widget");
}

TEST_F(FitCheckCommand, UsageAndFileErrors) {
    std::string out, err;
    // A missing argument is a usage error with an exit status of its own, so a script can tell it
    // from a file that couldn't be used.
    EXPECT_EQ(run_cli({"fit-check"}, out, err), kExitUsage);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "vantrel fit-check <file with an EFT fit> [character id]\n");

    const std::string missing = (home.root() / "nowhere.txt").string();
    EXPECT_EQ(run_cli({"fit-check", missing}, out, err), kExitFailed);
    EXPECT_EQ(out, "");
    // The reason after the path isn't compared, only that the path comes first and the message
    // ends its line.
    EXPECT_TRUE(err.starts_with(missing + ": ")) << err;
    EXPECT_TRUE(err.ends_with("\n"));

    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The first line is a good header, so the
    // refusal has to come from the encoding and not from the ship.
    const std::string binary = write("bad.txt", "[Rifter, x]\n\xff\xfe\n").string();
    EXPECT_EQ(run_cli({"fit-check", binary}, out, err), kExitFailed);
    EXPECT_EQ(err, binary + ": the file is not UTF-8 text\n");

    // The import's refusal is the command's error.
    EXPECT_EQ(run_cli({"fit-check", write("ship.txt", "[Nothing Real, x]\n").string()}, out, err), kExitFailed);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Unknown ship: Nothing Real\n");
}

TEST_F(FitCheckCommand, ABraceFirstIsJsonAndABlankFirstIsEft) {
    std::string out, err;
    // A blank before the brace: EFT text, whose first line names no ship.
    EXPECT_EQ(run_cli({"fit-check", write("blank.txt", " {\"ship\":587}").string()}, out, err), kExitFailed);
    EXPECT_EQ(out, "");

    // In the raw string \n stays a backslash and an n, which is JSON's own escape, so the parser
    // turns it into the line break between the fit's header and its gun.
    ASSERT_EQ(run_cli({"fit-check", write("doc.json", R"({"ship":587,"heat":true,"eft":"[Rifter, J]\n125mm Gatling AutoCannon I"})").string()},
                      out, err),
              kExitOk)
        << err;
    auto answer = parse_json(out);
    ASSERT_TRUE(answer) << out;
    // Plain byte order, in which a space comes before any letter: "cap stable" therefore stands
    // ahead of "capacitor".
    const Strings keys = {"align", "armor hp", "armor resists", "cap lasts", "cap recharge", "cap stable",
                          "capacitor", "curve", "dps", "ehp", "lands", "own armor", "own shield",
                          "scan resolution", "sensor", "shield hp", "shield resists", "signature", "speed",
                          "target range", "warp"};
    Strings got;
    // A Boost.JSON object parsed from text keeps its members in the order they were written, so
    // this compares the order in the output and not just the set of keys.
    for (const auto& m : answer->as_object()) got.emplace_back(m.key());
    EXPECT_EQ(got, keys) << "ascending key order";
    EXPECT_EQ(out.find(": "), std::string::npos) << "compact";
    EXPECT_EQ(answer->at("shield resists").as_array().size(), 4u);
    // Exactly one of the two is null: a capacitor either settles at a level or runs out after some
    // time.
    EXPECT_NE(answer->at("cap stable").is_null(), answer->at("cap lasts").is_null()) << out;
}

TEST(FitCheckJson, APilotlessHeatedRequestUsesEverySkillAtFive) {
    reset_fitting_data_for_tests();
    // Empty data and ship 0 are enough here, because the test looks at which skills are asked for
    // and not at the figures.
    auto data = std::make_shared<domain::FittingData>();
    std::vector<std::string> asked;
    // Records each choice it is asked for. The comparison below then shows that a request naming
    // no pilot asks once, for "all5".
    auto skills = [&](std::string_view choice) -> Result<PilotSkills> {
        asked.emplace_back(choice);
        return PilotSkills{.name = "All skills V"};
    };
    auto got = fit_check_json_over(data, R"({"ship":0,"heat":true,"sides":true})", skills);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(asked, Strings{"all5"});

    // Every error ends the request with its text.
    EXPECT_FALSE(fit_check_json_over(data, "{not json", skills));
    EXPECT_FALSE(fit_check_json_over(data, R"({"ship":"Rifter"})", skills));
    // An error from the skill lookup has to come back with its text unchanged.
    auto refused = fit_check_json_over(data, R"({"pilot":"123"})", [](std::string_view) -> Result<PilotSkills> {
        return std::unexpected(Error{"Couldn't read 123's skills: down"});
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Couldn't read 123's skills: down");
}

// The speed a JSON request answers, flown with every skill at V; -1 when it fails.
double answered_speed(const FittingDataHandle& data, const std::string& request) {
    auto skills = [](std::string_view) -> Result<PilotSkills> { return PilotSkills{.name = "All skills V"}; };
    // A failed request is reported with EXPECT, since a fatal assertion can't be used in a
    // function that returns a value. The code goes on with a null value, which isn't an object,
    // and so reaches the -1 that no expected speed equals.
    auto got = fit_check_json_over(data, request, skills);
    EXPECT_TRUE(got) << (got ? "" : got.error().text);
    auto answer = got ? parse_json(*got) : Result<json::value>(json::value());
    return answer && answer->is_object() ? answer->at("speed").to_number<double>() : -1.0;
}

TEST(FitCheckJson, HeatOverheatsEveryModuleThatCanBe) {
    // A mid-slot module whose overload effect adds half to the ship's speed.
    const auto data = test::FittingDataBuilder()
                          .attr(37, {.name = "maxVelocity"})
                          .attr(1000, {.name = "overloadSpeedBonus"})
                          .effect(13, 0)
                          .effect(50, 1)
                          .effect(51, 5, {test::item_modifier("shipID", 37, 1000, 6)})
                          .type(587, {.name = "Rifter", .group = 25, .category = test::kShipCategory,
                                      .attrs = {{37, 100}, {13, 1}}})
                          .type(2100, {.name = "Burner", .group = 46, .category = test::kModuleCategory,
                                       .attrs = {{1000, 50}}, .effects = {13, 50, 51}})
                          .build();
    // The module sits in the second of the five racks. Both requests are the same except for heat,
    // so a difference in speed can come from nothing else. The doubled braces are fmt's escape.
    auto speed = [&](std::string_view heat) {
        return answered_speed(data, fmt::format(R"({{"ship":587,"racks":[[],[{{"t":2100,"s":2}}],[],[],[]],"heat":{}}})", heat));
    };
    EXPECT_DOUBLE_EQ(speed("false"), 100);
    // 100 plus the module's 50 percent is 150.
    EXPECT_DOUBLE_EQ(speed("true"), 150);
}

TEST(FitCheckJson, SidesGiveEachBoosterEverySideEffectItHas) {
    // A booster whose one side effect takes a tenth off the ship's speed.
    const auto data = test::FittingDataBuilder()
                          .attr(37, {.name = "maxVelocity"})
                          .attr(1001, {.name = "speedPenalty"})
                          .effect(2735, 0, {test::item_modifier("shipID", 37, 1001, 6)})
                          .type(587, {.name = "Rifter", .group = 25, .category = test::kShipCategory,
                                      .attrs = {{37, 100}}})
                          .type(6000, {.name = "Pill", .group = 303, .category = test::kImplantCategory,
                                       .attrs = {{1001, -10}}, .effects = {2735}})
                          .build();
    // There are two different members named sides: the list inside the booster, empty here so that
    // no side effect is chosen, and the switch of the whole request, which must turn them on
    // despite that empty list.
    auto speed = [&](std::string_view sides) {
        return answered_speed(data, fmt::format(R"({{"ship":587,"boosters":[{{"t":6000,"sides":[]}}],"sides":{}}})", sides));
    };
    EXPECT_DOUBLE_EQ(speed("false"), 100);
    // 100 less the booster's 10 percent is 90.
    EXPECT_DOUBLE_EQ(speed("true"), 90);
}

TEST(FitFind, QueryWordsBecomeFinderParameters) {
    struct Case { Strings words; QueryMap want; };
    // The first word is the source whatever it looks like, so a lone "ship=Rifter" becomes src.
    // Later words are split at their first equals sign: "b=x=y" gives b the value "x=y", and "=v"
    // gives an empty key. A word without the sign is dropped, a repeated key keeps its last value,
    // and a later src= can't replace the first word. pilot is all5 unless it is given.
    const Case cases[] = {
        {{}, {{"src", ""}, {"pilot", "all5"}}},
        {{"hulls", "ship=Rifter", "pilot=Foo"}, {{"src", "hulls"}, {"ship", "Rifter"}, {"pilot", "Foo"}}},
        {{"zkill", "src=other", "a=1", "a=2", "loose", "b=x=y", "=v"},
         {{"src", "zkill"}, {"a", "2"}, {"b", "x=y"}, {"", "v"}, {"pilot", "all5"}}},
        {{"ship=Rifter"}, {{"src", "ship=Rifter"}, {"pilot", "all5"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(fit_find_query(c.words), c.want) << ::testing::PrintToString(c.words);
}

TEST(FitFind, PageHtmlBecomesText) {
    struct Case { std::string html; std::string want; };
    // Headings, fits and small text turn into line breaks with a mark or an indent, and other tags
    // vanish with nothing in their place. Entities stay as written. A "<" that is never closed
    // swallows the rest, so "a < b" leaves "a ".
    const Case cases[] = {
        {"", ""},
        {"<h3>Rifter</h3><div class=\"fe-fit\">Tackle<small>3 kills</small></div>",
         "\n\n# Rifter\n- Tackle\n    3 kills"},
        {"<p class=\"bad\">Can&#39;t load</p>", "Can&#39;t load"},
        {"<div class=\"other\">x</div><b>y", "xy"},
        {"a < b", "a "},
    };
    for (const auto& c : cases) EXPECT_EQ(fit_page_text(c.html), c.want) << c.html;
}

TEST(FitFind, EveryOfferedFitIsTriedAndTheFailuresListed) {
    // The last link breaks off inside its attribute, so it counts neither as an offered fit nor as
    // text: three fits are listed, not four.
    const std::string html =
        "<h3>Hulls</h3><a data-load=\"good\">A</a><a data-load=\"gone\">B</a><a data-load=\"bad\">C</a>"
        "<a data-load=\"open";
    auto data = test::fit_text_data();
    // Counts the loads, to show that the fitting data is fetched once for the page and not once
    // for each fit.
    int loads = 0;
    // The keys fail at different steps: "gone" has no fit text at all, while "bad" has a text that
    // the import refuses for its unknown ship. Both must end up in the list with their key in
    // front.
    FitOpening opening{
        .load_data = [&]() -> Result<FittingDataHandle> { ++loads; return data; },
        .fit_text = [](const domain::FittingData&, std::string_view key) -> Result<std::string> {
            if (key == "gone") return std::unexpected(Error{"That fit isn't there any more. Pick another."});
            if (key == "bad") return std::string("[Nowhere, x]\n");
            return std::string("[Rifter, x]\n");
        }};
    const std::string got = fit_find_page(html, opening);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(got,
              "\n\n# HullsABC\n\n3 fits listed, 1 open\n"
              "gone: That fit isn't there any more. Pick another.\nbad: Unknown ship: Nowhere\n");

    // When the data can't be loaded no fit can be tried, so its error stands once, without a key.
    // The fit on the page still counts as listed.
    FitOpening broken{.load_data = []() -> Result<FittingDataHandle> { return std::unexpected(Error{"no data"}); },
                      .fit_text = opening.fit_text};
    EXPECT_EQ(fit_find_page("<a data-load=\"x\">", broken), "\n\n1 fits listed, 0 open\nno data\n");
    // With no fit offered the failed load isn't mentioned, and the last line stays empty.
    EXPECT_EQ(fit_find_page("<p>none</p>", broken), "none\n\n0 fits listed, 0 open\n\n");
}

}  // namespace
}  // namespace vantrel::app::cli

namespace vantrel::app::cli {
namespace {

TEST(FitFindCommand, AFinderWithoutDataAnswersItsErrorPageAsText) {
    test::TempHome home;
    reset_fitting_data_for_tests();
    // The fresh home has no universe file, so loading must fail. The error is taken from a direct
    // call, and the command's page is then compared with that very text.
    auto loaded = load_fitting_data();
    ASSERT_FALSE(loaded);
    std::ostringstream out, err;
    const Strings argv = {"vantrel", "fit-find", "hulls", "ship=Rifter"};
    // The finder answered, though with an error page, so the command still counts as successful
    // and the text goes to out and not to err.
    EXPECT_EQ(run(argv, {out, err}), kExitOk);
    EXPECT_EQ(out.str(), loaded.error().text + "\n\n0 fits listed, 0 open\n\n");
    EXPECT_EQ(err.str(), "");
    reset_fitting_data_for_tests();
}

}  // namespace
}  // namespace vantrel::app::cli
