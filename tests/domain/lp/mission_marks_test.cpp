/*
 * Checks set_mission_mark, which takes the stored marks, a key, a mark, a note and a date and
 * returns the changed marks as JSON. Results are compared as serialized text or as the bytes of
 * the note.
 */
#include "domain/lp/mission_marks.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain::lp {
namespace {

TEST(MissionMarks, SetsReplacesAndRemovesMarks) {
    const auto stored = boost::json::parse(R"({"b":{"mark":"fav","note":"","at":"2026-01-01"},"a":1})");
    struct Case {
        const char* name;
        boost::json::value marks;
        const char* key;
        const char* mark;
        std::string note;
        const char* want;
    };
    const Case cases[] = {
        {"new skip, keys in byte order", stored, "c", "skip", "far",
         R"({"a":1,"b":{"mark":"fav","note":"","at":"2026-01-01"},"c":{"mark":"skip","note":"far","at":"2026-02-03"}})"},
        {"replaces", stored, "b", "skip", " x ", R"({"a":1,"b":{"mark":"skip","note":" x ","at":"2026-02-03"}})"},
        {"clear removes", stored, "b", "clear", "", R"({"a":1})"},
        {"empty mark removes absent key", stored, "z", "", "", R"({"a":1,"b":{"mark":"fav","note":"","at":"2026-01-01"}})"},
        {"a list is replaced", boost::json::parse("[1]"), "k", "fav", "", R"({"k":{"mark":"fav","note":"","at":"2026-02-03"}})"},
        {"mark compared exactly", stored, "b", "Fav", "", R"({"a":1})"},
    };
    // The date passed in is 2026-02-03 for all cases, so a rewritten entry shows it while an
    // untouched one keeps its 2026-01-01.
    for (const auto& c : cases)
        EXPECT_EQ(boost::json::serialize(set_mission_mark(c.marks, c.key, c.mark, c.note, "2026-02-03")), c.want)
            << c.name;
}

TEST(MissionMarks, NoteKeepsItsFirstThreeHundredCharacters) {
    std::string note;
    // The letter takes two bytes in UTF-8, so the note has 800 bytes and the 300 characters kept
    // are 600 bytes; a cut counted in bytes would give half that.
    for (int i = 0; i < 400; ++i) note += "é";
    auto out = set_mission_mark(boost::json::value(), "k", "skip", note, "d");
    EXPECT_EQ(std::string(out.at("k").at("note").as_string()), note.substr(0, 600));
}

}  // namespace
}  // namespace vantrel::domain::lp
