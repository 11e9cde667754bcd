/*
 * Checks small lookups over ESI JSON and pilot lists with tables of inputs and wanted results. The
 * two collectors take one JSON element at a time and add to containers the caller owns, so most
 * cases start with fresh ones, and separate checks cover what builds up over several calls.
 */
#include "app/character/character_lookups.hpp"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;

TEST(CharacterLookups, TrainedSkillsTakeOnlyWholeIds) {
    struct Case {
        std::string element;
        SkillMap want;
    };
    // Boost.JSON keeps 3300.0 as a double and 18446744073709551615 as an unsigned value beyond
    // int64, so neither counts as a whole id. A rejected element leaves the map untouched instead
    // of storing a 0. Negative ids are accepted here, unlike contact ids below.
    const Case cases[] = {
        {R"({"skill_id": 3300, "trained_skill_level": 5})", {{3300, 5}}},
        {R"({"skill_id": -7, "trained_skill_level": 1})", {{-7, 1}}},
        {R"({"skill_id": 3300.0, "trained_skill_level": 5})", {}},
        {R"({"skill_id": "3300", "trained_skill_level": 5})", {}},
        {R"({"skill_id": 18446744073709551615, "trained_skill_level": 5})", {}},
        {R"({"skill_id": 3300, "trained_skill_level": 4.0})", {}},
        {R"({"skill_id": 3300})", {}},
        {R"({"skill_id": 3300, "trained_skill_level": 4294967301})", {{3300, 5}}},   // low 32 bits
        {R"([3300, 5])", {}},
    };
    for (const auto& c : cases) {
        SkillMap skills;
        collect_trained_skills(skills, json::parse(c.element));
        EXPECT_EQ(skills, c.want) << c.element;
    }
    // The same map receives both elements, and the level drops from 5 to 2: the last one is kept,
    // not the highest.
    SkillMap skills;
    collect_trained_skills(skills, json::parse(R"({"skill_id": 3300, "trained_skill_level": 5})"));
    collect_trained_skills(skills, json::parse(R"({"skill_id": 3300, "trained_skill_level": 2})"));
    EXPECT_EQ(skills, (SkillMap{{3300, 2}})) << "the later element wins";
}

TEST(CharacterLookups, WatchedStandingsAreWholePointsAndOthersOnlyIds) {
    struct Case {
        std::string element;
        std::unordered_map<int64_t, int32_t> standings;
        std::unordered_set<int64_t> others;
    };
    const std::unordered_set<int64_t> watched = {7, 8};
    // Halves round away from zero, so 4.5 gives 5 and -4.5 gives -5. Figures out of range stop at
    // the int32 limits rather than wrapping as skill levels do. A missing or textual standing
    // counts as 0 but still records the watched contact. An unwatched contact leaves only its id,
    // and ids that are not whole numbers above 0 are dropped.
    const Case cases[] = {
        {R"({"contact_id": 7, "standing": -10.0})", {{7, -10}}, {}},
        {R"({"contact_id": 7, "standing": 4.5})", {{7, 5}}, {}},
        {R"({"contact_id": 7, "standing": -4.5})", {{7, -5}}, {}},
        {R"({"contact_id": 7, "standing": 4.49})", {{7, 4}}, {}},
        {R"({"contact_id": 7, "standing": 7})", {{7, 7}}, {}},
        {R"({"contact_id": 7})", {{7, 0}}, {}},
        {R"({"contact_id": 7, "standing": "5"})", {{7, 0}}, {}},
        {R"({"contact_id": 7, "standing": 1e12})", {{7, 2147483647}}, {}},
        {R"({"contact_id": 7, "standing": -1e300})", {{7, -2147483648}}, {}},
        {R"({"contact_id": 7, "standing": 18446744073709551615})", {{7, 2147483647}}, {}},
        {R"({"contact_id": 7, "standing": 2147483647.4})", {{7, 2147483647}}, {}},
        {R"({"contact_id": 9, "standing": 5.0})", {}, {9}},
        {R"({"contact_id": 0, "standing": 5.0})", {}, {}},
        {R"({"contact_id": -7, "standing": 5.0})", {}, {}},
        {R"({"contact_id": 7.0, "standing": 5.0})", {}, {}},
        {R"({"standing": 5.0})", {}, {}},
    };
    for (const auto& c : cases) {
        std::unordered_map<int64_t, int32_t> standings;
        std::unordered_set<int64_t> others;
        collect_contact_standings(watched, standings, others, json::parse(c.element));
        EXPECT_EQ(standings, c.standings) << c.element;
        EXPECT_EQ(others, c.others) << c.element;
    }

    // Watching nobody: every contact above 0 is another contact.
    std::unordered_map<int64_t, int32_t> standings;
    std::unordered_set<int64_t> others;
    // The three calls share both sets. Contact 8 has no standing and is still collected, because
    // only the id matters for unwatched contacts.
    for (const char* e : {R"({"contact_id": 7, "standing": 5.0})", R"({"contact_id": 8})", R"({"contact_id": 0})"})
        collect_contact_standings({}, standings, others, json::parse(e));
    EXPECT_TRUE(standings.empty());
    EXPECT_EQ(others, (std::unordered_set<int64_t>{7, 8}));
}

TEST(CharacterLookups, TheFirstPilotWithTheIdIsFound) {
    auto pilot = [](int64_t id, std::string name) {
        core::Character c;
        c.character_id = id;
        c.name = std::move(name);
        return c;
    };
    // Id 2 occurs twice, so the result shows which entry wins.
    const std::vector<core::Character> list = {pilot(1, "Ana"), pilot(2, "Ben"), pilot(2, "Ben again")};
    struct Case {
        int64_t id;
        std::optional<std::string> name;
    };
    const Case cases[] = {{1, "Ana"}, {2, "Ben"}, {3, std::nullopt}};
    for (const auto& c : cases) {
        auto found = find_character_by_id(list, c.id);
        // Comparing optionals keeps "not found" apart from a pilot whose name is empty.
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.name) << c.id;
    }
    // An empty list is a plain miss, not an error.
    EXPECT_EQ(find_character_by_id({}, 1), std::nullopt);
}

}  // namespace
}  // namespace vantrel::app
