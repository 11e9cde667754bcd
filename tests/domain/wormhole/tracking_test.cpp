/*
 * Follows a pilot's move from two location readings to a link in the chain. classify_jump names
 * the kind of move, touch_link records it in the LinkMap, and pick_departure_signature chooses the
 * signature the pilot flew through, leaving out those that signatures_used_at finds on other
 * links. A link stores its smaller system id as a, so the sides must be looked up by system and
 * not by the direction of flight. tracker_retry_delay stands apart and gives the wait after failed
 * readings.
 */
#include "domain/wormhole/tracking.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

// A base time well away from 0, so that a stamp left at its default would be noticed.
constexpr double kT = 1'000'000;

// High-sec 1-2-3-4-5 in a line, 6 with no gate, 7 and 8 wormhole space (8 a
// gate neighbour of 1, as Thera's are), 9 Abyssal, 10 Pochven.
UniverseMap map() {
    return test::MapFixture()
        .high_sec(1)
        .high_sec(2)
        .high_sec(3)
        .high_sec(4)
        .high_sec(5)
        .high_sec(6)
        .wormhole(7, 3)
        .wormhole(8, 12)
        .system(9, -1.0, 20)
        .system(10, -1.0, 25)
        .gate_line({1, 2, 3, 4, 5})
        .gate(1, 8)
        .build();
}

// The order differs from PilotLocation, where the time comes before the system.
PilotLocation at(int64_t system, double t, bool docked = false) { return {t, system, 0, docked}; }

// An empty answer means there was no move, while kSkipKind means a move that must not be recorded.
TEST(ClassifyJump, TellsHowThePilotGotThereInTheRulesOrder) {
    const UniverseMap m = map();
    struct Case {
        PilotLocation from, to;
        std::optional<std::string_view> want;
        const char* what;
    };
    // Several rows fit more than one rule and so fix the order. 9 to 7 ends in wormhole space
    // within 5 s but is skipped for its Abyssal start. 1 to 2 is a gate jump although 500 s apart
    // and docked, so neighbours are tested before time and docking. 1 to 3 still counts as gates,
    // since two jumps fit between two readings; 1 to 4 does not.
    const Case cases[] = {
        {at(1, kT), at(1, kT + 5), std::nullopt, "same system"},
        {at(1, kT), at(99, kT + 5), kSkipKind, "unknown system"},
        {at(9, kT), at(7, kT + 5), kSkipKind, "abyssal pocket"},
        {at(1, kT), at(2, kT + 5), kGateKind, "gate neighbours"},
        {at(1, kT), at(2, kT + 500, true), kGateKind, "neighbours even late and docked"},
        {at(1, kT), at(8, kT + 5), kGateKind, "a gate into wormhole space is still a gate"},
        {at(1, kT), at(7, kT + 5, true), kSkipKind, "arrived docked"},
        {at(1, kT), at(7, kT + 31), kSkipKind, "readings 31 s apart"},
        {at(1, kT), at(7, kT + 30), kWormholeKind, "30 s apart still counts"},
        {at(7, kT), at(6, kT + 5), kWormholeKind, "out of wormhole space"},
        {at(1, kT), at(3, kT + 5), kGateKind, "two gates apart"},
        {at(1, kT), at(4, kT + 5), kUnconfirmedKind, "three gates apart"},
        {at(1, kT), at(6, kT + 5), kUnconfirmedKind, "no gate path"},
        {at(10, kT), at(6, kT + 5), kUnconfirmedKind, "Pochven is no wormhole space"},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_jump(c.from, c.to, m), c.want) << c.what;
}

TEST(TouchLink, MakesANewLinkOrRefreshesAnAliveOneWithoutDowngrading) {
    LinkMap links;
    // Flown from 20 to 10 but stored under {10, 20}. The stamps come from the arrival, kT + 5, not
    // from the departure.
    const Link made = touch_link(links, at(20, kT), at(10, kT + 5), kUnconfirmedKind, 77);
    Link want;
    want.a = 10;
    want.b = 20;
    want.kind = "unconfirmed";
    want.first_seen = want.last_seen = kT + 5;
    want.character_id = 77;
    EXPECT_EQ(made, want) << "smaller id first, a day to live";
    EXPECT_EQ(links.at({10, 20}), want);

    // A wormhole jump upgrades it; a later unconfirmed one leaves it so.
    links.at({10, 20}).note = "wh-gone";
    // The opposite direction must find the same link and not add a second one.
    Link up = touch_link(links, at(10, kT + 100), at(20, kT + 105), kWormholeKind, 88);
    EXPECT_EQ(up.kind, "wormhole");
    EXPECT_EQ(up.note, "") << "flown again, so not gone";
    EXPECT_EQ(up.last_seen, kT + 105);
    EXPECT_EQ(up.first_seen, kT + 5);
    EXPECT_EQ(up.character_id, 77) << "the pilot who found it stays";
    links.at({10, 20}).note = "probably-collapsed";
    // Even a jump of the weaker kind proves the hole is open, so the note goes while the kind
    // stays.
    Link same = touch_link(links, at(20, kT + 200), at(10, kT + 205), kUnconfirmedKind, 77);
    EXPECT_EQ(same.kind, "wormhole");
    EXPECT_EQ(same.note, "");
    EXPECT_EQ(links.at({10, 20}), same);

    // An expired link of the pair is replaced whole.
    Link old = links.at({10, 20});
    // The code is set so that anything carried over would show. With a life of 100 the link counts
    // as expired at kT + 305, which is 300 s after it was first seen and 100 s after it was last
    // seen.
    old.code = "B274";
    old.life = 100;
    links.at({10, 20}) = old;
    Link fresh = touch_link(links, at(10, kT + 300), at(20, kT + 305), kWormholeKind, 99);
    EXPECT_EQ(fresh.first_seen, kT + 305);
    EXPECT_EQ(fresh.code, "");
    EXPECT_EQ(fresh.life, 86400);
    EXPECT_EQ(fresh.character_id, 99);
}

Sig wormhole_sig(std::string id, std::string code = {}) {
    Sig s;
    s.sig_id = std::move(id);
    s.group = "Wormhole";
    s.code = std::move(code);
    return s;
}

TEST(DepartureSignature, TheOneFreeHoleOrTheOneLeadingToTheArrivalsSpace) {
    // Target class 7 is high-sec and 8 is low-sec. K162 has no target class, so it can never match
    // the arrival's space by its code.
    WhTypeTable types;
    types.emplace("B274", WhType{"B274", 30583, 7, 960.0, 2e9, 3e8});   // to high-sec
    types.emplace("D845", WhType{"D845", 30584, 7, 960.0, 2e9, 3e8});
    types.emplace("U210", WhType{"U210", 30585, 8, 960.0, 2e9, 3e8});   // to low-sec
    types.emplace("K162", WhType{"K162", 30579, std::nullopt, 960.0, 2e9, 3e8});
    Sig relic;
    relic.sig_id = "REL-001";
    relic.group = "Relic Site";
    struct Case {
        std::vector<Sig> sigs;
        std::set<std::string> used;
        std::optional<std::string> want;
        const char* what;
    };
    // A lone free hole is taken even if its code leads elsewhere, as U210 does in the first row.
    // With several, exactly one must lead to the arrival's space, otherwise nothing is chosen
    // rather than guessed. Used ones are removed first: without ABC-123, DEF-456 is the lone one
    // and needs no code.
    const Case cases[] = {
        {{relic, wormhole_sig("ABC-123", "U210")}, {}, "ABC-123", "one hole: tied whatever its code"},
        {{wormhole_sig("ABC-123", "B274"), wormhole_sig("DEF-456", "U210")}, {}, "ABC-123", "the one to high-sec"},
        {{wormhole_sig("ABC-123"), wormhole_sig("DEF-456", "K162")}, {}, std::nullopt, "neither leads there"},
        {{wormhole_sig("ABC-123", "B274"), wormhole_sig("DEF-456", "D845")}, {}, std::nullopt, "both lead there"},
        {{wormhole_sig("ABC-123", "B274"), wormhole_sig("DEF-456")}, {"ABC-123"}, "DEF-456", "the other is used"},
        {{wormhole_sig("ABC-123", "B274")}, {"ABC-123"}, std::nullopt, "no free hole"},
        {{relic}, {}, std::nullopt, "no hole at all"},
        {{wormhole_sig("ABC-123", "b274"), wormhole_sig("DEF-456")}, {}, std::nullopt, "codes match exactly"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pick_departure_signature(c.sigs, c.used, "High-sec", types), c.want) << c.what;
}

TEST(DepartureSignature, UsedAreTheOtherLinksSignaturesOnThatSide) {
    LinkMap links;
    auto add = [&](int64_t a, int64_t b, std::string sig_a, std::string sig_b) {
        Link l = test::hole(a, b);
        l.sig_a = std::move(sig_a);
        l.sig_b = std::move(sig_b);
        links.emplace(LinkPair{a, b}, l);
        return l;
    };
    // The link being tied is in the map too. Its own OWN-111 must not count as used, or the link
    // could not choose that signature again.
    const Link self = add(5, 9, "OWN-111", "");
    add(1, 5, "FAR-000", "AAA-111");   // 5 is its b
    add(5, 7, "BBB-222", "FAR-222");   // 5 is its a
    add(5, 8, "", "FAR-333");          // nothing on 5's side
    add(2, 3, "CCC-333", "DDD-444");   // elsewhere
    // The far sides do not count, because they belong to other systems, and the empty side of the
    // link to 8 must not add an empty id.
    EXPECT_EQ(signatures_used_at(links, self, 5), (std::set<std::string>{"AAA-111", "BBB-222"}));
}

TEST(DepartureSignature, LinkSidesByTheSystem) {
    Link l = test::hole(5, 9);
    l.set_signature(5, "AAA-111");
    l.set_signature(9, "BBB-222");
    l.set_signature(42, "CCC-333");   // neither end: the b side, as the chain edits expect
    EXPECT_EQ(l.sig_a, "AAA-111");
    EXPECT_EQ(l.sig_b, "CCC-333");
    // Reads back by system: 9 now gives the text set through 42, since both went to the b side.
    EXPECT_EQ(l.signature_at(5), "AAA-111");
    EXPECT_EQ(l.signature_at(9), "CCC-333");
}

// The wait is 10 s doubled for each failure after the first: the fifth gives 160, and the sixth
// would give 320 but is cut to 300. The count starts at 1.
TEST(TrackerRetry, WaitsDoubleUpToFiveMinutes) {
    const std::vector<double> want = {10, 20, 40, 80, 160, 300, 300};
    for (uint32_t failures = 1; failures <= want.size(); ++failures)
        EXPECT_EQ(tracker_retry_delay(failures), want[failures - 1]) << failures;
    // Doubling that often would overflow, so the limit has to hold for huge counts as well.
    EXPECT_EQ(tracker_retry_delay(4'000'000'000u), 300);
}

}  // namespace
}  // namespace vantrel::domain::wormhole
