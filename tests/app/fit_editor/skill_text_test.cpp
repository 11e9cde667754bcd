/*
 * Checks the texts about skills a fit still needs: level numerals, missing skills, implant labels,
 * the points left to train and the estimated time. The static data supplies names, ranks and the
 * two attributes a skill trains with, while the pilot's own attribute values come from a fake ESI
 * server. An estimate therefore joins both sources, and it falls back to the bare point total when
 * the pilot's side can't be had.
 */
#include "app/fit_editor/skill_text.hpp"

#include "tests/app/fit_editor/panel_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app::panels {
namespace {

using test::FakeReply;

constexpr int64_t kStranger = 90000077;   // not signed in
constexpr int64_t kWillpowerSkill = 3350; // primary willpower, secondary charisma
constexpr int64_t kPlainSkill = 3351;     // perception and memory, rank 2

// Attribute 275 is the rank; 180 and 181 name the primary and secondary training attributes.
// kPlainSkill is given no name on purpose, so texts about it fall back to its id, "3351".
std::shared_ptr<const domain::FittingData> skill_data() {
    test::FittingDataBuilder b;
    b.type(kGunnery, {.name = "Gunnery", .category = test::kSkillCategory, .attrs = {{275, 1}, {180, 167}, {181, 166}}});
    b.type(kWillpowerSkill, {.name = "Leadership's <Edge> & More", .category = test::kSkillCategory,
                             .attrs = {{275, 1}, {180, 168}, {181, 164}}});
    b.type(kPlainSkill, {.category = test::kSkillCategory, .attrs = {{275, 2}, {180, 167}, {181, 166}}});
    return b.build();
}

SkillLine line(int64_t skill, double points, int32_t from = 0, int32_t to = 5) { return {skill, points, from, to}; }

class SkillTextTest : public PanelFixture {
protected:
    std::shared_ptr<const domain::FittingData> skills = skill_data();
    std::string estimate(std::string_view pilot, const std::vector<SkillLine>& lines) {
        return training_estimate(*skills, pilot, lines);
    }
};

TEST_F(SkillTextTest, LevelsInRomanNumeralsWithEscapedNames) {
    // Indexed by level + 1, since the loop starts at -1. Levels outside 0 to 5 are held to the
    // nearest end.
    const std::vector<std::string_view> want = {"0", "0", "I", "II", "III", "IV", "V", "V"};
    for (int64_t level = -1; level <= 6; ++level) EXPECT_EQ(roman_level(level), want[level + 1]) << level;

    // The last line runs from -2 to 9 and must read as 0 to V.
    const std::vector<SkillLine> lines = {line(kGunnery, 0, 3, 5), line(kWillpowerSkill, 0, 0, 1),
                                          line(kPlainSkill, 0, -2, 9)};
    EXPECT_EQ(skill_need_text(*skills, lines),
              (std::vector<std::string>{"<b>Gunnery V</b> (now III)",
                                        "<b>Leadership&#39;s &lt;Edge&gt; &amp; More I</b> (now 0)",
                                        "<b>3351 V</b> (now 0)"}));
    const int64_t implants[] = {kWillpowerSkill, 42};
    EXPECT_EQ(implant_labels(*skills, implants),
              (std::vector<std::string>{"implant Leadership&#39;s &lt;Edge&gt; &amp; More", "implant 42"}));
}

TEST_F(SkillTextTest, LinesRunFromTheTrainedLevelInSkillOrder) {
    // Rank 1 needs 8,000 points for level III and 256,000 for V, so Gunnery from III lacks
    // 248,000. The rank 2 skill starts at 0 and needs twice 8,000. Leadership is trained but not
    // asked for, so it yields no line.
    EXPECT_EQ(skill_lines(*skills, {{kPlainSkill, 3}, {kGunnery, 5}}, {{kGunnery, 3}, {kWillpowerSkill, 4}}),
              (std::vector<SkillLine>{line(kGunnery, 256000 - 8000, 3, 5), line(kPlainSkill, 2 * 8000, 0, 3)}));
    EXPECT_TRUE(skill_lines(*skills, {}, {{kGunnery, 3}}).empty());
}

TEST_F(SkillTextTest, TrainingTimeAtThePilotsAttributes) {
    // Willpower is missing and memory is a text: both count 20.
    serve_attributes(kAna, R"({"charisma":19,"intelligence":24,"memory":"22","perception":27})");
    // 600 minutes at 27 + 20 / 2, 60 minutes at 20 + 19 / 2.
    const std::vector<SkillLine> lines = {line(kGunnery, 37 * 600), line(kWillpowerSkill, 29.5 * 60)};
    // The points are 22,200 + 1,770 = 23,970, and the minutes are 600 + 60 = 660, which is 11
    // hours. Each line is timed at its own rate before the times are added.
    EXPECT_EQ(estimate("90000001", lines), "23,970 skill points, about 11 hours at this pilot's attributes (Omega)");
    EXPECT_EQ(esi.count("GET", attributes_path(kAna)), 1u);
    // A leading plus sign is still read as the pilot's number.
    EXPECT_EQ(estimate("+90000001", {}), "0 skill points, under an hour at this pilot's attributes (Omega)");

    struct Case {
        double minutes;
        std::string want;
    };
    serve_attributes(kAna, R"({"perception":20,"memory":20,"willpower":20,"charisma":20,"intelligence":20})");
    // With all attributes at 20 the rate is 20 + 20 / 2 = 30 points a minute, so 30 * minutes
    // gives exactly the wanted time. Hours are used from 60 minutes on and days from 2,880 on;
    // 2,879 minutes still round to 48 hours.
    const Case cases[] = {
        {59, "under an hour"},
        {60, "about 1 hours"},
        {2879, "about 48 hours"},
        {2880, "about 2 days"},
    };
    for (const Case& c : cases) {
        const std::string got = estimate("90000001", {line(kGunnery, 30 * c.minutes)});
        EXPECT_TRUE(got.ends_with(", " + c.want + " at this pilot's attributes (Omega)")) << c.minutes << ": " << got;
    }
}

TEST_F(SkillTextTest, WithoutTheAttributesOnlyThePointsAreSaid) {
    FakeReply closed;
    closed.close_without_reply = true;
    struct Case {
        std::string name;
        std::string pilot;
        std::optional<FakeReply> reply;
    };
    const Case cases[] = {
        {"403", "90000001", test::esi_error(403, "token not valid for scope(s): esi-skills.read_skills.v1")},
        {"a closed connection", "90000001", closed},
        {"every skill at V", "all5", std::nullopt},
        {"no pilot", "", std::nullopt},
        {"not a number", "90000001x", std::nullopt},
        {"beyond the range", "99999999999999999999", std::nullopt},
        {"not signed in", std::to_string(kStranger), std::nullopt},
    };
    for (const Case& c : cases) {
        // Clearing the log first keeps requests of earlier cases out of the check below. Cases
        // without a reply must be settled before anything is sent.
        esi.clear_log();
        if (c.reply) esi.reply("GET", attributes_path(kAna), *c.reply);
        // The sum 2,234.4 is rounded once, after adding.
        EXPECT_EQ(estimate(c.pilot, {line(kGunnery, 1234.4), line(kPlainSkill, 1000)}), "2,234 skill points") << c.name;
        if (!c.reply) EXPECT_TRUE(esi.requests().empty()) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::app::panels
