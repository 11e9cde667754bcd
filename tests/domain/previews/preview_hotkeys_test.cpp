#include "domain/previews/preview_hotkeys.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace vantrel::domain::previews {
namespace {

TEST(PreviewHotkeys, TextsReadAsModifiersAndTheLastKeyOrSayWhatIsWrong) {
    struct Case {
        std::string_view text;
        std::variant<HotKey, std::string_view> want;
    };
    const Case cases[] = {
        {"Ctrl+Alt+F5", HotKey{kModControl | kModAlt, 0x74}},
        {" ctrl + alt + f5 ", HotKey{kModControl | kModAlt, 0x74}},
        {"Control+Shift+1", HotKey{kModControl | kModShift, 0x31}},
        {"Alt+f", HotKey{kModAlt, 0x46}},   // "f" alone is the letter
        {"F5", HotKey{0, 0x74}},            // modifiers are optional
        {"f24", HotKey{0, 0x87}},
        {"Ctrl+A+9", HotKey{kModControl, 0x39}},   // the last key counts
        {"Ctrl+Alt", R"(No key in "Ctrl+Alt")"},
        {"Ctrl+Q1", R"(Unknown key in "Ctrl+Q1": Q1)"},
        {"Ctrl++A", R"(Unknown key in "Ctrl++A": )"},
        {"Shift+F25", R"(Unknown key in "Shift+F25": F25)"},
        {"Shift+F0", R"(Unknown key in "Shift+F0": F0)"},
        {"Win+ F5", R"(Unknown key in "Win+ F5": Win)"},
        {"Ctrl+é", R"(Unknown key in "Ctrl+é": é)"},
        {R"(Alt+"\)", R"(Unknown key in "Alt+\"\\": "\)"},
        {"", R"(Unknown key in "": )"},
    };
    for (const auto& c : cases) {
        const auto got = parse_hotkey(c.text);
        if (const auto* key = std::get_if<HotKey>(&c.want)) {
            ASSERT_TRUE(got) << c.text << ": " << got.error().text;
            EXPECT_EQ(got->modifiers, key->modifiers) << c.text;
            EXPECT_EQ(got->key, key->key) << c.text;
        } else {
            ASSERT_FALSE(got) << c.text;
            EXPECT_EQ(got.error().text, std::get<std::string_view>(c.want)) << c.text;
        }
    }
}

TEST(PreviewHotkeys, TheCycleWrapsAtBothEndsAndStartsAtAnEndWithoutAnActiveClient) {
    struct Case {
        size_t count;
        std::optional<size_t> active;
        int step;
        std::optional<size_t> want;
    };
    // A, B, C in strip order.
    const Case cases[] = {
        {3, 1, 1, 2},                        // B active: next is C
        {3, 2, 1, 0},                        // and then A
        {3, 0, -1, 2},                       // previous from A is C
        {3, std::nullopt, 1, 0},             // none active: next is the first
        {3, std::nullopt, -1, 2},            // and previous the last
        {3, 7, 1, 0},                        // an active client not in the list counts as none
        {1, 0, 1, 0},
        {0, std::nullopt, 1, std::nullopt},  // nothing to switch to
    };
    for (const auto& c : cases)
        EXPECT_EQ(cycle_target(c.count, c.active, c.step), c.want)
            << c.count << " active " << c.active.value_or(99) << " step " << c.step;
}

}  // namespace
}  // namespace vantrel::domain::previews
