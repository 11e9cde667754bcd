/*
 * Checks the rules for a single link, then the text written for a list of them. The expiry is
 * derived from first_seen, life and eol_at, and link_alive and alive_links build on it; applying a
 * code can change the life and with it the expiry. Times that are NaN must never make a link
 * disappear. The text tests compare whole strings, so spacing, rounding and line ends are all
 * fixed by them.
 */
#include "domain/wormhole/links.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain::wormhole {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LinkLife, ExpiryTakesTheSoonerOfLifeAndEndOfLifeGrace) {
    struct Case {
        double first_seen, life;
        std::optional<double> eol_at;
        double expiry;
    };
    // In the third case the grace would run to 1,085,000 + 14,400 = 1,099,400, so the life ending
    // at 1,086,400 decides.
    const Case cases[] = {
        {1'000'000, 86400, std::nullopt, 1'086'400},
        {1'000'000, 86400, 1'050'000, 1'064'400},   // eol + 4 h
        {1'000'000, 86400, 1'085'000, 1'086'400},   // the life ends first
        {1'000'000, 57600, std::nullopt, 1'057'600},
        {1'000'000, 86400, kNaN, 1'086'400},        // a grace that is no number is ignored
        {kNaN, 86400, 1'050'000, 1'064'400},        // so is a life that is none
    };
    for (const Case& c : cases) {
        Link l = test::hole(1, 2);
        l.first_seen = c.first_seen;
        l.life = c.life;
        l.eol_at = c.eol_at;
        // Exact comparison of doubles is fine here, as the sums are whole numbers that a double
        // holds precisely.
        EXPECT_EQ(link_expiry(l), c.expiry) << c.first_seen << " " << c.life;
    }
}

TEST(LinkLife, AliveBeforeTheExpiryAndWheneverATimeIsNoNumber) {
    Link day = test::hole(1, 2, 1'000'000);
    EXPECT_TRUE(link_alive(day, 1'086'399.999));
    EXPECT_FALSE(link_alive(day, 1'086'400)) << "gone at the instant itself";
    // Comparisons with NaN are false, so a plain "now < expiry" would report this link as dead.
    // The check has to ask whether the expiry has been reached.
    EXPECT_TRUE(link_alive(day, kNaN));
    Link unknown = day;
    // With no end-of-life time to fall back on, the expiry itself is no number, and the link stays
    // alive however late it is.
    unknown.first_seen = kNaN;
    EXPECT_TRUE(link_alive(unknown, 5'000'000));
    Link none = day;
    // The expiry equals first_seen, so the link is already over at the moment it was found.
    none.life = 0;
    EXPECT_FALSE(link_alive(none, 1'000'000));

    // At 1,100,000 the link b has until 1,136,400 and c until 1,106,400, while day ended at
    // 1,086,400.
    Link b = test::hole(3, 4, 1'050'000), c = test::hole(5, 6, 1'020'000);
    const std::vector<Link> alive = alive_links(std::vector{b, day, c}, 1'100'000);
    ASSERT_EQ(alive.size(), 2u);
    EXPECT_EQ(alive[0], b);
    EXPECT_EQ(alive[1], c) << "the given order is kept";
}

TEST(LinkLife, ACodeSetsTheTypeAndItsLifeButTheExitSideNeverReplacesOne) {
    WhTypeTable types;
    // The 960 is a lifetime in minutes, while a link's life is in seconds: 960 * 60 = 57,600.
    types.emplace("B274", WhType{"B274", 30583, 7, 960.0, 2e9, 3e8});
    types.emplace("K162", WhType{"K162", 30579, std::nullopt, 960.0, 2e9, 3e8});
    types.emplace("Q003", WhType{"Q003", 30600, 9, std::nullopt, 1e9, 5e6});
    types.emplace("Z000", WhType{"Z000", 30601, 1, 0.0, 1e9, 5e6});
    struct Case {
        std::string_view stored, applied, code;
        double life;
    };
    const Case cases[] = {
        {"", "B274", "B274", 57'600},
        {"", "X999", "", 86'400},          // unknown: nothing changes
        {"", "b274", "", 86'400},          // codes are case-sensitive
        {"", "K162", "K162", 57'600},      // the exit side when there is no code yet
        {"B274", "K162", "B274", 86'400},  // ...but never over one
        {"K162", "B274", "B274", 57'600},
        {"", "Q003", "Q003", 86'400},      // no lifetime: the life stays
        {"", "Z000", "Z000", 86'400},      // neither does a lifetime of 0
    };
    for (const Case& c : cases) {
        Link l = test::hole(1, 2);
        // The stored code is set directly, so the life is still the default 86,400. That is how
        // the case of K162 over B274 shows that a refused code leaves the life alone too.
        l.code = std::string(c.stored);
        l.apply_code(c.applied, types);
        EXPECT_EQ(l.code, c.code) << c.stored << " + " << c.applied;
        EXPECT_EQ(l.life, c.life) << c.stored << " + " << c.applied;
    }
}

TEST(LinkLife, ProbablyCollapsedNeverOverwritesWhGone) {
    for (std::string_view note : {"", "scouted", "probably-collapsed", "wh-gone"}) {
        Link l = test::hole(1, 2);
        l.note = std::string(note);
        mark_probably_collapsed(l);
        // Other notes, such as "scouted", are replaced; "wh-gone" is the stronger statement and
        // stays.
        EXPECT_EQ(l.note, note == "wh-gone" ? "wh-gone" : "probably-collapsed") << note;
    }
}

TEST(ChainText, WritesOneLinePerLinkExactly) {
    // The times round to the nearest second: 1,000,000.6 becomes 1000001 and 1,000,100.4 becomes
    // 1000100.
    Link plain = test::hole(30000142, 31000005, 1'000'000.6);
    plain.last_seen = 1'000'100.4;
    plain.reduced = true;
    plain.note = "a|b";

    Link marked = test::hole(31000005, 31000007, 2'000'000);
    marked.sig_a = "ABC-123";
    marked.sig_b = "XYZ-789";
    marked.code = "B274";
    marked.eol_at = 2'050'000.4;
    marked.critical = true;
    marked.reduced = true;          // critical wins
    marked.life = 57'600;
    marked.kind = "unconfirmed";
    // A line break or a bar in a note would split the row, so each becomes one space. The bar
    // already has a space on both sides, which leaves three in the output.
    marked.note = "line one\nline | two";

    // Names, signatures and codes get no such replacement: their ">" and "|" appear unchanged. The
    // time 1e15 must be written with all its digits and no exponent.
    Link odd = test::hole(1, 2, 1e15);
    odd.kind = "WORMHOLE";
    odd.sig_a = "A > B";
    odd.code = "C | D";

    auto name = [](int64_t id) {
        if (id == 30000142) return std::string("Jita");
        if (id == 31000005) return std::string("Thera");
        if (id == 1) return std::string("x > y");
        return std::to_string(id);
    };
    const std::string text = chain_text(std::vector{plain, marked, odd}, name);
    EXPECT_EQ(text,
              "Vantrel chain v1\n"
              "Jita > Thera | - > - | - | first=1000001 last=1000100 life=86400 eol=- mass=reduced kind=wormhole | a b\n"
              "Thera > 31000007 | ABC-123 > XYZ-789 | B274 | first=2000000 last=2000000 life=57600 eol=2050000 "
              "mass=critical kind=unconfirmed | line one line   two\n"
              "x > y > 2 | A > B > - | C | D | first=1000000000000000 last=1000000000000000 life=86400 eol=- "
              "mass=fresh kind=WORMHOLE | ");
    // Line breaks stand between lines, so the header alone has none after it, and neither does the
    // last row.
    EXPECT_EQ(chain_text({}, name), "Vantrel chain v1");

    // Halves round to the even neighbour, past the 64-bit range too, as the format has always written them.
    Link tied = test::hole(1, 2, 2'500'000.5);
    tied.last_seen = 2'500'001.5;
    // Beyond the largest signed 64-bit value, about 9.2e18, so a conversion to an integer on the
    // way to text would not work.
    tied.life = 1e20;
    // Rounds to negative zero, and the sign is kept in the text as -0.
    tied.eol_at = -0.4;
    EXPECT_EQ(chain_text(std::vector{tied}, name),
              "Vantrel chain v1\n"
              "x > y > 2 | - > - | - | first=2500000 last=2500002 life=100000000000000000000 eol=-0 mass=fresh "
              "kind=wormhole | ");
}

}  // namespace
}  // namespace vantrel::domain::wormhole
