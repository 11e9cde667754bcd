/*
 * Checks the short names given to bookmarks of wormholes and other signatures. hop_bookmark_name
 * builds a name from a count, a destination label and two flags. signature_bookmark_name gives a
 * hole a name of that form or a dotted one, gives other signatures an id prefix and a kind, and
 * limits the length.
 */
#include "domain/wormhole/bookmarks.hpp"

#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::wormhole {
namespace {

TEST(Bookmarks, AHoleSaysHowManyHolesAreLeftAndWhatLiesThere) {
    struct Case {
        int32_t count;
        std::string_view label;
        bool eol, crit;
        std::string_view want;
    };
    // A count below 1 is written as 1, so 0 gives *1 NS. Labels such as High-sec shrink to two
    // letters, while C3 and Thera stay as they are and an unknown exit adds nothing, not even a
    // blank.
    const Case cases[] = {
        {3, "High-sec", false, false, "*3 HS"},
        {1, "Low-sec", true, true, "*1 LS EOL crit"},
        {2, "C3", false, false, "*2 C3"},
        {2, "Thera", false, true, "*2 Thera crit"},
        {0, "Null-sec", false, false, "*1 NS"},
        {-1, "Pochven", true, false, "*1 PO EOL"},
        {1, "unknown (exit side)", false, false, "*1"},
        {12, "", false, false, "*12"},
    };
    for (const Case& c : cases) EXPECT_EQ(hop_bookmark_name(c.count, c.label, c.eol, c.crit), c.want) << c.want;
}

TEST(Bookmarks, ASignatureIsNamedAsAHoleOrByItsKind) {
    struct Case {
        std::string_view sig_id, group, code, label;
        int32_t count;
        bool eol;
        std::string_view want;
    };
    // A signature is a hole if it has a code or its group is exactly Wormhole. With a count above
    // 0 it takes the counted form, as in *2 HS EOL, otherwise a dot and the label, as in .LS.
    // Other signatures ignore the label and use the id up to its first dash, so AB-1-2 gives AB.
    // An empty group becomes ?, and one without a short form is written whole.
    const Case cases[] = {
        {"ABC-123", "", "B274", "Low-sec", 0, false, ".LS"},   // a code makes it a hole
        {"ABC-123", "Wormhole", "", "Thera", 0, false, ".Thera"},
        {"ABC-123", "Wormhole", "", "C3", -2, false, ".C3"},
        {"ABC-123", "Wormhole", "", "unknown (exit side)", 0, false, "."},
        {"ABC-123", "Wormhole", "", "High-sec", 2, true, "*2 HS EOL"},
        {"XYZ-789", "Relic Site", "", "C3", 0, false, "XYZ Relic"},
        {"XYZ-789", "Data Site", "", "C3", 2, false, "XYZ Data"},   // the count is for holes only
        {"XYZ-789", "Gas Site", "", "", 0, false, "XYZ Gas"},
        {"XYZ-789", "Ore Site", "", "", 0, false, "XYZ Ore"},
        {"XYZ-789", "Combat Site", "", "", 0, false, "XYZ Combat"},
        {"XYZ-789", "Ghost Site", "", "", 0, false, "XYZ Ghost Site"},
        {"XYZ-789", "data site", "", "", 0, false, "XYZ data site"},   // exact group names only
        {"QWE-456", "", "", "C3", 0, false, "QWE ?"},
        {"QWE", "", "", "C3", 0, false, "QWE ?"},
        {"AB-1-2", "Relic Site", "", "", 0, false, "AB Relic"},
        {"wormhole", "wormhole", "", "C3", 0, false, "wormhole wormhole"},
    };
    for (const Case& c : cases) {
        Sig sig;
        sig.sig_id = std::string(c.sig_id);
        sig.group = std::string(c.group);
        sig.code = std::string(c.code);
        // The last argument is the crit flag, false in each row; its text is covered by the test
        // above.
        EXPECT_EQ(signature_bookmark_name(sig, c.label, c.count, c.eol, false), c.want) << c.want;
    }
}

// The cut counts characters once a name passes 100 bytes, so it never splits one.
TEST(Bookmarks, ALongNameIsCutToAHundredCharacters) {
    // The id prefix and its blank take 4 characters, which leaves 96 for the group.
    auto named = [](std::string group) {
        Sig sig;
        sig.sig_id = "ABC-123";
        sig.group = std::move(group);
        return signature_bookmark_name(sig, "C3", 0, false, false);
    };
    EXPECT_EQ(named(std::string(96, 'g')), "ABC " + std::string(96, 'g')) << "exactly 100 bytes";
    EXPECT_EQ(named(std::string(97, 'g')), "ABC " + std::string(96, 'g'));

    std::string accents;
    for (int i = 0; i < 60; ++i) accents += "é";   // 124 bytes, 64 characters
    // Over 100 bytes but under 100 characters, so nothing is cut.
    EXPECT_EQ(named(accents), "ABC " + accents);

    std::string euros, first_96;
    for (int i = 0; i < 120; ++i) euros += "€";
    for (int i = 0; i < 96; ++i) first_96 += "€";
    const std::string cut = named(euros);
    // The result has 100 characters but 4 + 96 * 3 = 292 bytes: the limit does not hold for bytes.
    EXPECT_EQ(cut, "ABC " + first_96);
    EXPECT_TRUE(is_valid_utf8(cut));
}

}  // namespace
}  // namespace vantrel::domain::wormhole
