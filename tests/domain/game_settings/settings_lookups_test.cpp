/*
 * Builds settings trees in memory and checks what the lookups make of them: a member by its text
 * key, a number from a list, the record of the local chat window and the placements of all
 * windows. Most cases vary the stored form, such as a bare value against a pair whose first item
 * is an integer, and expect either a normalised result or none. The last test goes through file
 * bytes and the parser first, which ties the layout code to the real format.
 */
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "domain/game_settings/window_layout.hpp"

#include "tests/support/eve_settings_file.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain::game_settings {
namespace {

using test::settings_dict;
using test::settings_numbers;
using V = SettingsValue;

V pair_of(V first, V second) { return V::tuple({std::move(first), std::move(second)}); }

// A settings tree with these members of `windows` and, when given, of `ui`.
V settings_with(std::vector<std::pair<std::string, V>> windows, std::optional<std::vector<std::pair<std::string, V>>> ui = {}) {
    // Without a ui argument the key is left out altogether, so those cases test a missing ui and
    // not an empty one.
    std::vector<std::pair<std::string, V>> top = {{"windows", settings_dict(std::move(windows))}};
    if (ui) top.push_back({"ui", settings_dict(std::move(*ui))});
    return settings_dict(std::move(top));
}

// The tree keeps window places in a dict by window name; this one holds the local chat window
// alone.
V places(V local) { return settings_dict({{"chatchannel_local", std::move(local)}}); }

// The string-table key in front is passed over and the first "k" wins, giving 2 and not 3.
// Matching is case-sensitive, and a value that isn't a dict gives null instead of an error.
TEST(SettingsLookups, DictGetTakesTheFirstTextKeyOnly) {
    const V d = V::dict({{V::string_entry(1), V::of_int(1)},
                         {V::of_text("k"), V::of_int(2)},
                         {V::of_text("k"), V::of_int(3)}});
    // A null result has to stop the test here, since the next line dereferences the pointer.
    ASSERT_NE(settings_dict_get(d, "k"), nullptr);
    EXPECT_EQ(settings_dict_get(d, "k")->integer, 2);
    EXPECT_EQ(settings_dict_get(d, "K"), nullptr);
    EXPECT_EQ(settings_dict_get(V::dict({{V::string_entry(7), V::of_int(1)}}), "k"), nullptr) << "a string-table key";
    EXPECT_EQ(settings_dict_get(V::list({V::of_text("k")}), "k"), nullptr) << "not a dict";
}

// Floats are cut toward zero, so 180.9 gives 180 and -2.9 gives -2. NaN becomes 0, and values
// beyond the 64-bit integer range stop at its ends, so 1e300 gives the largest one. Texts aren't
// parsed: "5" is no number.
TEST(SettingsLookups, WholeNumbersCutFloatsAndSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        V value;
        std::optional<double> want;
    };
    const Case cases[] = {
        {V::of_bool(true), 1.0},
        {V::of_int(-7), -7.0},
        {V::of_float(180.9), 180.0},
        {V::of_float(-2.9), -2.0},
        {V::of_float(nan), 0.0},
        {V::of_float(1e300), 9223372036854775807.0},
        {V::of_float(-1e300), -9223372036854775808.0},
        {V::of_text("5"), std::nullopt},
        {V::none(), std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The value sits at index 1 behind a none, so reading the wrong item would return nothing
        // and fail the numeric cases.
        const std::vector<V> items = {V::none(), cases[i].value};
        EXPECT_EQ(list_item_number(items, 1), cases[i].want) << "case " << i;
    }
}

TEST(SettingsLookups, TheLocalWindowRecordFollowsTheStoredForms) {
    // The same six numbers serve most cases, so a difference in the result comes from the form
    // around them.
    const V six = settings_numbers({10, 20, 300, 400, 1920, 1080});
    // The result when only the places are stored: a list width of 130, not condensed, not
    // minimised. Cases that end in this record show that the extra setting was absent or had no
    // effect.
    const SavedLocalWindow shown{10, 20, 300, 400, 1920, 1080, 130, false, SavedLocalState::shown};
    // Works on a copy, so each case names just the fields that differ and the baseline stays the
    // same for the next one.
    auto with = [&](auto change) {
        SavedLocalWindow s = shown;
        change(s);
        return s;
    };
    struct Case {
        std::string what;
        V top;
        std::optional<SavedLocalWindow> want;
    };
    // All six leading numbers must be readable: five numbers or a text among them give no record
    // at all, while a seventh item is ignored. In the second case 10.7 is cut to 10 and true
    // counts as 1, which lands in the height. A pair is unwrapped to its second item only if the
    // first is an integer. With duplicate keys the first entry decides even when it is unusable,
    // so the integer 0 hides the good places after it.
    const Case cases[] = {
        {"six numbers, no ui", settings_with({{"windowSizesAndPositions_1", places(six)}}), shown},
        {"floats, booleans and a seventh number",
         settings_with({{"windowSizesAndPositions_1",
                         places(V::tuple({V::of_float(10.7), V::of_int(20), V::of_int(300), V::of_bool(true),
                                          V::of_int(1920), V::of_int(1080), V::of_text("x")}))}}),
         with([](auto& s) { s.height = 1; })},
        {"five numbers", settings_with({{"windowSizesAndPositions_1", places(settings_numbers({1, 2, 3, 4, 5}))}}),
         std::nullopt},
        {"a text among the six",
         settings_with({{"windowSizesAndPositions_1",
                         places(V::list({V::of_int(1), V::of_int(2), V::of_text("3"), V::of_int(4), V::of_int(5),
                                         V::of_int(6)}))}}),
         std::nullopt},
        {"the places stored as a pair with an integer",
         settings_with({{"windowSizesAndPositions_1", pair_of(V::of_int(1), places(six))}}), shown},
        {"a pair whose first item is a text",
         settings_with({{"windowSizesAndPositions_1", pair_of(V::of_text("1"), places(six))}}), std::nullopt},
        {"the first places entry decides",
         settings_with({{"windowSizesAndPositions_1", V::of_int(0)}, {"windowSizesAndPositions_1", places(six)}}),
         std::nullopt},
        {"empty windows", settings_dict({{"windows", settings_dict({})}}), std::nullopt},
        {"no windows", settings_dict({{"ui", settings_dict({})}}), std::nullopt},
        {"minimised by true",
         settings_with({{"windowSizesAndPositions_1", places(six)},
                        {"minimizedWindows", settings_dict({{"chatchannel_local", V::of_bool(true)}})}}),
         with([](auto& s) { s.state = SavedLocalState::minimized; })},
        {"minimised by 2 in a pair",
         settings_with({{"windowSizesAndPositions_1", places(six)},
                        {"minimizedWindows", pair_of(V::of_int(0), settings_dict({{"chatchannel_local", V::of_int(2)}}))}}),
         with([](auto& s) { s.state = SavedLocalState::minimized; })},
        {"not minimised by 0",
         settings_with({{"windowSizesAndPositions_1", places(six)},
                        {"minimizedWindows", settings_dict({{"chatchannel_local", V::of_int(0)}})}}),
         shown},
        {"list width 180 in a pair, condensed",
         settings_with({{"windowSizesAndPositions_1", places(six)}},
                       {{{"chatchannel_local_userlistwidth", pair_of(V::of_int(1), V::of_int(180))},
                         {"chatCondensedUserList_local", V::of_int(1)}}}),
         with([](auto& s) {
             // Both members of ui act at once here: the width is the second item of the pair, and
             // the integer 1 counts as true for the condensed flag.
             s.list_width = 180;
             s.condensed = true;
         })},
        {"list width as the float 180.9",
         settings_with({{"windowSizesAndPositions_1", places(six)}},
                       {{{"chatchannel_local_userlistwidth", V::of_float(180.9)}}}),
         with([](auto& s) { s.list_width = 180; })},
        {"list width in a three-item tuple",
         settings_with({{"windowSizesAndPositions_1", places(six)}},
                       {{{"chatchannel_local_userlistwidth", V::tuple({V::of_int(1), V::of_int(180), V::of_int(2)})}}}),
         shown},
    };
    for (const auto& c : cases) EXPECT_EQ(local_userlist_settings(c.top), c.want) << c.what;
}

// In contrast to the local window record, fractions survive here (6.5 stays 6.5), non-numbers are
// skipped instead of spoiling the entry, and the later of two equal keys wins.
TEST(WindowLayout, ExtractsEveryPlacementOfSixNumbersWithItsStack) {
    // droneview starts with a text and has seven numbers: the text is skipped, 5 to 10 fill the
    // six places and 11 is dropped. Its stack is an integer, not a text, so it ends up with no
    // stack name. fleetwindow has too few numbers and locations isn't a list, so neither appears.
    const V top = settings_with(
        {{"stacksWindows", pair_of(V::of_int(3), settings_dict({{"overview", V::of_text("ChatWindowStack")},
                                                                {"droneview", V::of_int(4)}}))},
         {"windowSizesAndPositions_1",
          settings_dict({{"overview", settings_numbers({1, 2, 3, 4, 1920, 1080})},
                         {"droneview", V::tuple({V::of_text("x"), V::of_int(5), V::of_float(6.5), V::of_int(7),
                                                 V::of_int(8), V::of_int(9), V::of_int(10), V::of_int(11)})},
                         {"fleetwindow", settings_numbers({1, 2, 3, 4, 5})},
                         {"locations", V::of_int(1)},
                         {"overview", settings_numbers({9, 9, 9, 9, 9, 9})}})}});
    const WindowLayout got = extract_window_layout(top);
    // Each entry is the stack name, if there is one, followed by the six numbers in stored order.
    const WindowLayout want = {
        {"droneview", {std::nullopt, 5, 6.5, 7, 8, 9, 10}},
        {"overview", {"ChatWindowStack", 9, 9, 9, 9, 9, 9}},
    };
    EXPECT_EQ(got, want) << "five numbers are left out, the later of two entries kept";

    // Missing or unusable places give an empty layout and no error. The pair fails for its text
    // first item, the same rule as for the local window.
    EXPECT_TRUE(extract_window_layout(settings_dict({})).empty());
    EXPECT_TRUE(extract_window_layout(settings_with({{"windowSizesAndPositions_1", V::of_text("no")}})).empty());
    EXPECT_TRUE(extract_window_layout(settings_with(
                    {{"windowSizesAndPositions_1", pair_of(V::of_text("1"), settings_dict({}))}})).empty());
}

TEST(WindowLayout, ReadsAFileWrittenInTheFormat) {
    const std::string bytes = test::encode_settings_file(
        settings_with({{"windowSizesAndPositions_1",
                        settings_dict({{"probeScannerWindow", settings_numbers({100, 200, 300, 400, 2560, 1440})}})}}));
    // The span only views the string, so the string must stay alive for the whole parse.
    const auto parsed = parse_client_settings_blob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(extract_window_layout(*parsed),
              (WindowLayout{{"probeScannerWindow", {std::nullopt, 100, 200, 300, 400, 2560, 1440}}}));
}

}  // namespace
}  // namespace vantrel::domain::game_settings
