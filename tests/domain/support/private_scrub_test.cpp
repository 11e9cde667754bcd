// The scrubbing of texts the player shares: every pass on its own cases, the
// order of the passes where one would undo another, case-insensitive names that
// never cut a character in two, and tokens holding "+" that the decoding would
// otherwise split into harmless-looking words.
#include "domain/support/private_scrub.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

struct Case {
    std::string text, want;
    std::vector<ScrubPilot> pilots = {};
    std::vector<std::string> words = {};
};

TEST(ScrubPrivate, EachPassOnItsCases) {
    const std::string mixed43 = "aB3" + std::string(40, 'x');
    const Case cases[] = {
        {"a%20b", "a b"},
        {"100%", "100%"},
        {"%zz and %4 at the end", "%zz and %4 at the end"},
        {"x+y", "x y"},
        {"%C3%A9", "\xC3\xA9"},
        {"%FF", "\xEF\xBF\xBD"},
        {"%2B stays a plus", "+ stays a plus"},
        {"write to a@b.c, thanks", "write to [email] thanks"},
        {"@b.c and a@b", "@b.c and a@b"},
        {"two  blanks a@b.c\tand\na@b.c", "two  blanks [email]\tand\n[email]"},
        {"Annabel met ann", "pilot2 met pilot1", {{91000001, "Ann"}, {91000002, "Annabel"}}},
        {"  ANN  was here", "  pilot1  was here", {{91000001, " Ann "}}},
        {"/characters/91234567/", "/characters/pilot1/", {{91234567, "Ann"}}},
        {"id 191234567", "id 1pilot1", {{91234567, "Ann"}}},
        {"/corporations/98000001/wallets/", "/corporations/[id]/wallets/"},
        {"alliances/ and characters/x", "alliances/ and characters/x"},
        {"/characters/12/corporations/34", "/characters/[id]/corporations/[id]"},
        {"C:\\Users\\some user\\AppData", "%USERPROFILE%\\AppData"},
        {"d:/USERS/someone/x", "%USERPROFILE%/x"},
        {"at :\\users\\bob\nand e:/Users/cat\"", "at %USERPROFILE%\nand %USERPROFILE%\""},
        {"ab and abc", "ab and [private]", {}, {"ab", "abc"}},
        {"Main Alts main", "[private] Alts [private]", {}, {"  main "}},
        {"Main account: Main", "[private]: [private]", {}, {"Main", "Main account"}},
        {mixed43, "[redacted]"},
        {std::string(64, 'f'), "[redacted]"},
        {std::string(31, 'f'), std::string(31, 'f')},
        {"1AC14E77-02E7-4E5D-B744-2EB1AE5198B7", "1AC14E77-02E7-4E5D-B744-2EB1AE5198B7"},
        {"pilot12", "pilot12"},
        {std::string(40, 'x'), "[redacted]"},
        {"a/b/" + std::string(40, 'x'), "a/b/" + std::string(40, 'x')},
        {"key=" + mixed43 + ";", "[redacted];"},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_private(c.text, c.pilots, c.words), c.want) << c.text;
}

TEST(ScrubPrivate, HomeFoldersBecomeATilde) {
    struct HomeCase {
        std::string text, home, want;
    };
    const HomeCase cases[] = {
        {"/home/ann/.local/share/x", "/home/ann", "~/.local/share/x"},
        {"opened /home/ann", "/home/ann/", "opened ~"},
        {"/home/anna/x and /home/ann/y", "/home/ann", "~/x and ~/y"},      // anna is someone else's home
        {"/srv/players/ann/x '/srv/players/ann'", "/srv/players/ann", "~/x '~'"},
        {"/srv/players/anne", "/srv/players/ann", "/srv/players/anne"},
        {"/home//x and /home/", "", "/home//x and /home/"},
        {"/usr/share and /x", "/", "/usr/share and /x"},                    // the root is nobody's home
        {"path \"/home/bob smith\" here", "", "path \"~\" here"},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_private(c.text, {}, {}, c.home), c.want) << c.text;
}

TEST(ReplaceCi, IgnoresCaseUnlessLowerCasingMovesBytes) {
    struct CiCase {
        std::string text, needle, want;
    };
    const CiCase cases[] = {
        {"Ann ANN ann", "aNn", "X X X"},
        {"", "ann", ""},
        {"ann", "", "ann"},
        {"aaaa", "aa", "XX"},
        {"\xC3\x89lodie and \xC3\xA9LODIE", "\xC3\xA9lodie", "X and X"},          // É and é keep their length
        {"\xC4\xB0stanbul istanbul \xC4\xB0stanbul", "\xC4\xB0stanbul", "X istanbul X"},   // İ grows: exact
        {"Visit \xC4\xB0zmir, then ann", "ANN", "Visit \xC4\xB0zmir, then ann"},          // the text's İ grows: exact
        // The Kelvin sign shrinks by two as each İ grows by one: the total stays but the offsets move.
        {"\xC4\xB0\xC4\xB0\xE2\x84\xAA abc ABC", "abc", "\xC4\xB0\xC4\xB0\xE2\x84\xAA X ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace_ci(c.text, c.needle, "X"), c.want) << c.text;
}

TEST(ScrubReport, KnownSecretsAndPlusTokensGoBeforeTheDecoding) {
    // A standard-Base64 token: after "+" turns into blanks its pieces are short.
    const std::string refresh = "ab+CDe/fgh+IJ9k+lmn/op+QR==";
    const std::string session = "0123456789abcdef0123456789abcdef";
    const std::string stray = "Zx9+qw8+Er7+ty6+Ui5+op4+As3+df2";   // not stored anywhere
    const std::string text = "refresh " + refresh + "\nform token=" + "ab%2BCDe%2Ffgh%2BIJ9k%2Blmn%2Fop%2BQR%3D%3D" +
                             "\nsession " + session + "\nold " + stray + "\n";
    const std::string_view secrets[] = {refresh, session};
    EXPECT_EQ(scrub_report(text, {}, {}, secrets, ""),
              "refresh [redacted]\nform token=[redacted]\nsession [redacted]\nold [redacted]\n");
    // The plain passes alone let the pieces through.
    EXPECT_NE(scrub_private(text, {}, {}).find("CDe/fgh"), std::string::npos);
}

TEST(ScrubReport, PilotsWordsAndFoldersAllGo) {
    const std::vector<ScrubPilot> pilots = {{91000001, "Ann Bee"}, {91000002, "Old Pilot"}};
    const std::vector<std::string> words = {"Alts", "ann@example.com", "98000001"};
    const std::string text =
        "Ann Bee (91000001) of 98000001 logged in from /home/annb/eve, old pilot gone, contact ann@example.com";
    EXPECT_EQ(scrub_report(text, pilots, words, {}, "/home/annb"),
              "pilot1 (pilot1) of [private] logged in from ~/eve, pilot2 gone, contact [email]");
}

}  // namespace
}  // namespace vantrel::domain
