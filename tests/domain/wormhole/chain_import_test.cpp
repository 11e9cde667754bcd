/*
 * Checks the text form in which chains are copied and pasted, and the choice of imported links
 * worth merging. parse_chain_text turns lines into links and problem messages, asking a resolver
 * about the system names, and chain_text writes the same form. newer_links compares such links
 * with those the player already has. Times are in seconds and are judged against the fixed kNow.
 */
#include "domain/wormhole/chain_import.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

constexpr double kNow = 1'750'000'000;

// One name starts with a non-ASCII letter to pin the letter-case rule: ÄRM finds Ärm because just
// the R and M differ in case.
UniverseMap map() {
    return test::MapFixture()
        .high_sec(30000142, "Jita")
        .wormhole(31000005, 3, "J123456")
        .wormhole(31000006, 5, "J654321")
        .system(30000001, 0.9, 7, "Ärm")
        .build();
}

ChainParse parse(std::string_view text, bool check_future = true) {
    // The resolver holds m by reference, so m has to stay alive for the whole parse call.
    const UniverseMap m = map();
    return parse_chain_text(
        text, [&](std::string_view t) { return resolve_system_token(m, t); }, check_future, kNow);
}

// These values equal the times string of the first test below, and the kind is what a line without
// kind= gets, so a row states just what differs. Pass the lower id first when comparing with
// parsed links, since the parser orders its pairs that way.
Link link(int64_t a, int64_t b) {
    Link l;
    l.a = a;
    l.b = b;
    l.kind = std::string(kImportedKind);
    l.first_seen = kNow - 100;
    l.last_seen = kNow - 50;
    l.life = 86400;
    return l;
}

TEST(ChainText, ReadsEachFieldOfALine) {
    struct Case {
        std::string line;
        Link want;
        const char* what;
    };
    // Takes the link by value, so each row changes a copy of its own.
    auto with = [](Link l, auto change) {
        change(l);
        return l;
    };
    const std::string times = "first=1749999900 last=1749999950 life=86400";
    // A line has four parts split at |: systems, signatures, code and key=value fields. What
    // follows is the note, in which further separators are kept. A dash stands for no value. An
    // empty kind= gives an empty kind, unlike a missing one. Where the first life is nan, the
    // later life=86400 does not step in and the life is 0.
    const Case cases[] = {
        {"Jita > J123456 | ABC-123 > DEF-456 | B274 | " + times + " eol=- mass=fresh kind=wormhole | ",
         with(link(30000142, 31000005),
              [](Link& l) {
                  l.sig_a = "ABC-123";
                  l.sig_b = "DEF-456";
                  l.code = "B274";
                  l.kind = "wormhole";
              }),
         "the form chain_text writes, its empty note trimmed away"},
        {"J123456 > Jita | ABC-123 > DEF-456 | - | " + times,
         with(link(30000142, 31000005),
              [](Link& l) {
                  l.sig_a = "DEF-456";
                  l.sig_b = "ABC-123";
              }),
         "the higher id first: the pair and its signatures swap"},
        {"31000006 > jita | - > XYZ-999 | - | " + times + " mass=critical eol=1749999990 | a | b | c",
         with(link(30000142, 31000006),
              [](Link& l) {
                  l.sig_a = "XYZ-999";
                  l.critical = true;
                  l.eol_at = 1749999990;
                  l.note = "a | b | c";
              }),
         "an id, a name in another case; the note keeps its separators"},
        {"Jita > ÄRM | no pair | - | " + times + " mass=reduced kind=",
         with(link(30000001, 30000142),
              [](Link& l) {
                  l.reduced = true;
                  l.kind = "";
              }),
         "A to Z in either case, other letters exactly; no \" > \" in the signatures; an empty kind"},
        {"Jita > J123456 | - > - | - | first=1749999900 last=1749999950 life=nan life=86400 first=1",
         with(link(30000142, 31000005), [](Link& l) { l.life = 0; }),
         "the first key= token counts, and a number must be finite"},
        {"  Jita > J123456 | - > - | - | first=1749999900 last=1749999950 mass=CRITICAL  ",
         with(link(30000142, 31000005), [](Link& l) { l.life = 0; }), "no life is 0; mass compares exactly"},
    };
    for (const Case& c : cases) {
        const ChainParse got = parse(c.line);
        EXPECT_TRUE(got.problems.empty()) << c.what << ": " << (got.problems.empty() ? "" : got.problems[0]);
        // Ends the test before links[0] could be read from an empty list.
        ASSERT_EQ(got.links.size(), 1u) << c.what;
        EXPECT_EQ(got.links[0], c.want) << c.what;
    }
}

TEST(ChainText, NamesEachLineItCantUseByItsNumber) {
    // Lines count from 1 with the header and the blank ones included, so the first bad line is 3.
    // The day ahead is measured from kNow: 1750000000 + 86400 = 1750086400 passes, and one second
    // more does not.
    const std::string text =
        "Vantrel chain v1\r\n"
        "\n"
        "Jita > J123456 | - > - | first=1 last=2\n"               // 3: three parts
        "Jita - J123456 | - > - | - | first=1 last=2\n"           // 4
        "Jita > Jitaa | - > - | - | first=1 last=2\n"             // 5
        "jíta > J123456 | - > - | - | first=1 last=2\n"           // 6: not ASCII case
        "Jita > J123456 | - > - | - | last=2\n"                   // 7
        "Jita > J123456 | - > - | - | first=1 last=inf\n"         // 8
        "Jita > J123456 | - > - | - | first=3 last=2\n"           // 9
        "Jita > J123456 | - > - | - | first=1 last=1750086401\n"  // 10: over a day ahead
        "   \n"
        "Jita > J123456 | - > - | - | first=1749999900 last=1750086400 life=1";  // 12: a day ahead is fine
    const ChainParse got = parse(text);
    const std::vector<std::string> want = {
        "Line 3: not a chain line.",
        "Line 4: systems missing.",
        "Line 5: unknown system Jita or Jitaa.",
        "Line 6: unknown system jíta or J123456.",
        "Line 7: times missing.",
        "Line 8: times missing.",
        "Line 9: times don't add up.",
        "Line 10: times don't add up.",
    };
    EXPECT_EQ(got.problems, want);
    ASSERT_EQ(got.links.size(), 1u);
    EXPECT_EQ(got.links[0].last_seen, 1750086400);
    EXPECT_EQ(parse("Jita > J123456 | - > - | - | first=1 last=1750086401", false).links.size(), 1u)
        << "without the future check";
    EXPECT_TRUE(parse("Vantrel chain v1 (copied)\n\n").links.empty());
}

TEST(ChainText, ReadsBackWhatTheCopyButtonWrites) {
    const UniverseMap m = map();
    Link a = link(30000142, 31000005);
    a.sig_a = "ABC-123";
    a.code = "B274";
    a.kind = "wormhole";
    a.eol_at = kNow - 10;
    a.reduced = true;
    a.note = "home | hole";  // the copy writes its "|" as a blank
    Link b = link(31000005, 31000006);
    b.kind = "unconfirmed";
    const Link links[] = {a, b};
    // Names go out and ids come back, so each name has to resolve to the id it came from. The
    // lookup is dereferenced unchecked, so the links must use ids from map().
    const std::string text = chain_text(links, [&](int64_t id) { return m.system(id)->name; });
    const ChainParse got = parse(text);
    EXPECT_TRUE(got.problems.empty());
    // The blank written for the | stands between the two blanks already there, which makes three.
    a.note = "home   hole";
    EXPECT_EQ(got.links, (std::vector<Link>{a, b}));
}

TEST(NewerLinks, KeepAliveLinksSeenLaterThanThePlayersOwn) {
    LinkMap existing;
    Link own = link(1, 2);
    own.last_seen = kNow - 50;
    existing.emplace(LinkPair{1, 2}, own);
    auto imported = [](int64_t a, int64_t b, double first, double last, double life) {
        Link l = link(a, b);
        l.first_seen = first;
        l.last_seen = last;
        l.life = life;
        return l;
    };
    // The link has a full day of life, so the end-of-life mark alone decides: 14400 seconds after
    // the mark it counts as dead, at 14399 it is still alive.
    Link eol_old = imported(5, 6, kNow - 100, kNow - 50, 86400);
    eol_old.eol_at = kNow - 14400;
    Link eol_recent = eol_old;
    eol_recent.a = 7;
    eol_recent.eol_at = kNow - 14399;
    // A link lives for life seconds from first_seen: kNow - 100 + 100 is now and too late, while
    // 101 leaves one second. Last seen must be strictly later than the player's own for the same
    // pair, and first seen may not come after last seen.
    const std::vector<Link> in = {
        imported(1, 2, kNow - 100, kNow - 50, 86400),  // as new as the player's own
        imported(1, 2, kNow - 100, kNow - 49, 86400),  // newer
        imported(3, 4, kNow - 100, kNow - 50, 0),      // no life
        imported(3, 4, kNow - 100, kNow - 50, 100),    // expires at now exactly
        imported(3, 4, kNow - 100, kNow - 50, 101),
        imported(3, 4, kNow - 10, kNow - 50, 86400),      // first after last
        imported(3, 4, kNow - 10, kNow + 86401, 200000),  // too far ahead
        eol_old,
        eol_recent,
    };
    const std::vector<Link> got = newer_links(existing, in, kNow);
    // The result keeps the order of the input. The rows are picked by index, so one inserted ahead
    // of the fifth means changing these numbers.
    EXPECT_EQ(got, (std::vector<Link>{in[1], in[4], eol_recent}));
}

}  // namespace
}  // namespace vantrel::domain::wormhole
