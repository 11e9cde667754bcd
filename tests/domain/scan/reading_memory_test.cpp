/*
 * Checks what is remembered between readings, so that a repeated or scrolled list isn't taken for
 * a new one. For directional scans, dscan_is_repeat compares a reading with the history and keeps
 * it as latest; dscan_remember then moves it into the history and clears latest, so the two are
 * called in that order. For probe scans, sightings and misses are counted per id, and a site
 * counts as confirmed from its second sighting. The last test covers id matching and the JSON
 * forms of a site.
 */
#include "domain/scan/reading_memory.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scan {
namespace {

// Rows named by letters or numbers, each with a distance unless told otherwise.
std::vector<ScanObject> rows(std::vector<std::string> types, bool distances = true) {
    // The distance goes by position (10, 20, 30 and so on), so the same type at another place in
    // the list is a different row.
    std::vector<ScanObject> out;
    for (size_t i = 0; i < types.size(); ++i)
        out.push_back({std::nullopt, distances ? std::optional(10.0 * static_cast<double>(i + 1)) : std::nullopt, "",
                       types[i]});
    return out;
}

std::vector<ScanObject> numbered(int first, int last, bool distances = true) {
    // The distance goes by the number itself, so T4 is the same row in whichever range it appears.
    // That makes two ranges look like one scrolled list.
    std::vector<ScanObject> out;
    for (int i = first; i <= last; ++i)
        out.push_back({std::nullopt, distances ? std::optional(1.0 * i) : std::nullopt, "", "T" + std::to_string(i)});
    return out;
}

TEST(RowsOverlap, FindsTheLongestSharedRun) {
    const ScanObject same{std::nullopt, 5, "", "Rifter"};
    struct Case {
        std::vector<ScanObject> older, newer;
        std::optional<RowsOverlap> want;
        const char* what;
    };
    // The result holds the length of the run and the older index minus the newer one: T4 is at 3
    // in 1 to 9 and at 0 in 4 to 12, so the shift is 3. A run needs at least 3 rows and a third of
    // the shorter list, rounded down.
    const Case cases[] = {
        {rows({"A", "B", "C", "D", "E"}), {}, std::nullopt, "an empty newer scan"},
        {numbered(1, 9), numbered(4, 12), RowsOverlap{6, 3}, "scrolled down by three"},
        {numbered(4, 12), numbered(1, 9), RowsOverlap{6, -3}, "scrolled up by three"},
        {rows({"A", "B"}), rows({"A", "B"}), std::nullopt, "two rows are fewer than 3"},
        {numbered(1, 12), numbered(1, 12), RowsOverlap{12, 0}, "the same list"},
        {numbered(1, 30), numbered(25, 40), RowsOverlap{6, 24}, "a third of 16 is 5: 6 rows do"},
        {numbered(1, 30), numbered(27, 42), std::nullopt, "4 shared rows are under a third of 16"},
        {std::vector(4, same), std::vector(3, same), RowsOverlap{3, 0}, "the first offset of the longest run"},
    };
    for (const Case& c : cases) EXPECT_EQ(rows_overlap(c.older, c.newer), c.want) << c.what;

    // C D E F G read after A B C D E: the rows match by type and whole metres.
    auto older = rows({"A", "B", "C", "D", "E"});
    // Reuses the older rows to keep their distances 30, 40 and 50; rows() would number C, D and E
    // from 10 again and nothing would match.
    std::vector<ScanObject> newer = {older[2], older[3], older[4], {std::nullopt, 1, "", "F"}, {std::nullopt, 2, "", "G"}};
    EXPECT_EQ(rows_overlap(older, newer), (RowsOverlap{3, 2}));
}

TEST(DscanMemory, TellsARepeatOrAScrollFromANewScan) {
    DscanMemory memory;
    const auto first = numbered(1, 9);
    // The reading is stored in latest even when the answer is no, which the next line relies on.
    EXPECT_FALSE(dscan_is_repeat(memory, first));
    EXPECT_EQ(memory.latest, first);
    // With an empty shown scan, only the latest reading enters the history.
    dscan_remember(memory, {});
    EXPECT_EQ(memory.history, std::vector<std::vector<ScanObject>>{first});
    EXPECT_TRUE(memory.latest.empty());

    // The checks from here on never call dscan_remember, so each is compared with the same single
    // history entry.
    EXPECT_TRUE(dscan_is_repeat(memory, first)) << "the same reading again";
    auto renamed = first;
    for (auto& o : renamed) o.name = "someone else";
    EXPECT_TRUE(dscan_is_repeat(memory, renamed)) << "names are not compared";
    auto rounded = first;
    // 0.4 m disappears when rounded to whole metres; the 1 m added below does not.
    rounded[0].distance_km = *rounded[0].distance_km + 0.0004;
    EXPECT_TRUE(dscan_is_repeat(memory, rounded)) << "the same whole metres";
    auto moved = first;
    moved[0].distance_km = *moved[0].distance_km + 0.001;
    // The other eight rows still match, but in the same place. Without a shift that is a new scan,
    // not a repeat.
    EXPECT_FALSE(dscan_is_repeat(memory, moved)) << "a metre off";
    EXPECT_TRUE(dscan_is_repeat(memory, numbered(4, 12))) << "scrolled by three";

    DscanMemory bare;
    bare.history = {numbered(1, 9, false)};
    EXPECT_FALSE(dscan_is_repeat(bare, numbered(4, 12, false))) << "a scroll needs a distance inside the overlap";
}

TEST(DscanMemory, RemembersTheShownScanAndTheLatestUnlessRepeated) {
    DscanMemory memory;
    // No reading came before, so the shown scan isn't kept either.
    dscan_remember(memory, numbered(1, 3));
    EXPECT_TRUE(memory.history.empty()) << "nothing was read";

    const auto a = numbered(1, 5), b = numbered(20, 25);
    (void)dscan_is_repeat(memory, a);
    // The shown scan goes in ahead of the latest reading, hence b before a.
    dscan_remember(memory, b);
    EXPECT_EQ(memory.history, (std::vector<std::vector<ScanObject>>{b, a}));

    (void)dscan_is_repeat(memory, a);
    // The latest reading repeats a, so the shown scan 40 to 45 is left out too; latest is still
    // cleared.
    dscan_remember(memory, numbered(40, 45));
    EXPECT_EQ(memory.history, (std::vector<std::vector<ScanObject>>{b, a})) << "a repeat leaves the history";
    EXPECT_TRUE(memory.latest.empty());
}

Site site(std::string id, double signal = 50) { return Site{std::move(id), "Wormhole", "", signal}; }

// Each pair is an id and its number of sightings; 1 is unconfirmed, 2 or more confirmed.
ProbeMemory memory_of(std::vector<std::pair<std::string, uint32_t>> seen) {
    ProbeMemory m;
    for (auto& [id, count] : seen) m.remembered[id] = RememberedSite{site(id), count};
    return m;
}

std::vector<std::string> ids(const std::vector<Site>& sites) {
    std::vector<std::string> out;
    for (const Site& s : sites) out.push_back(s.id);
    return out;
}

TEST(ProbeMemory, CountsAndListsConfirmedSignatures) {
    const ProbeMemory m = memory_of({{"ABC-100", 3}, {"ABC-200", 1}, {"XYZ-100", 2}});
    EXPECT_EQ(confirmed_count(m), 2u);
    EXPECT_FALSE(none_confirmed(m));
    EXPECT_TRUE(none_confirmed(ProbeMemory{}));
    EXPECT_EQ(ids(confirmed_rows(m)), (std::vector<std::string>{"ABC-100", "XYZ-100"}));

    const ProbeMemory two = memory_of({{"ABC-123", 2}, {"XYZ-789", 1}});
    // "ABC" is taken as a cut-off "ABC-123", so only the other id is missing. Unconfirmed sites
    // are listed as well.
    EXPECT_EQ(missing_ids(two, std::vector{site("ABC")}), std::vector<std::string>{"XYZ-789"});
    EXPECT_EQ(missing_ids(two, {}), (std::vector<std::string>{"ABC-123", "XYZ-789"}));

    const ProbeMemory one = memory_of({{"ABC-123", 2}});
    EXPECT_FALSE(confirmed_all_missing(one, std::vector{site("ABC")})) << "a cut-off id still shows it";
    EXPECT_TRUE(confirmed_all_missing(one, std::vector{site("DEF-456")}));
    // An empty reading says nothing about the sites, so it must not count as all of them gone,
    // although missing_ids lists them all.
    EXPECT_FALSE(confirmed_all_missing(one, {})) << "no rows";
    EXPECT_FALSE(confirmed_all_missing(memory_of({{"ABC-123", 1}}), std::vector{site("DEF-456")})) << "none confirmed";
}

TEST(ProbeMemory, IsUnsettledWhileAnythingIsMissingOrUnconfirmed) {
    EXPECT_FALSE(memory_unsettled(ProbeMemory{}));
    EXPECT_FALSE(memory_unsettled(memory_of({{"ABC-123", 2}, {"DEF-456", 5}})));
    EXPECT_TRUE(memory_unsettled(memory_of({{"ABC-123", 2}, {"DEF-456", 1}})));
    ProbeMemory counted = memory_of({{"ABC-123", 2}});
    // The site is confirmed, yet one pending miss is enough to keep the memory unsettled.
    counted.missing_count["ABC-123"] = 1;
    EXPECT_TRUE(memory_unsettled(counted));
}

TEST(ProbeMemory, PrunesAndForgetsUnconfirmedMisses) {
    ProbeMemory m = memory_of({{"ABC-123", 1}, {"DEF-456", 2}, {"GHI-789", 1}, {"JKL-000", 1}});
    // After pruning, GHI-789 and JKL-000 remain: both are still remembered, unconfirmed and not
    // shown.
    m.unconfirmed_missing = {{"ABC-123", 1}, {"DEF-456", 2}, {"GONE-01", 4}, {"GHI-789", 1}, {"JKL-000", 3}};
    prune_unconfirmed_missing(m, std::vector{site("ABC"), site("XYZ-999")});
    EXPECT_EQ(m.unconfirmed_missing, (std::map<std::string, uint32_t>{{"GHI-789", 1}, {"JKL-000", 3}}))
        << "shown cut short, since confirmed, no longer remembered: all dropped";

    ProbeMemory kept = m;
    prune_unconfirmed_missing(kept, {});
    EXPECT_EQ(kept.unconfirmed_missing, m.unconfirmed_missing) << "a reading without rows keeps every count";

    // Only the exact id counted 3 goes; an id that merely begins it stays.
    m.remembered["JKL"] = RememberedSite{site("JKL"), 1};
    // At 2 misses GHI-789 stays remembered, while JKL-000 with 3 is forgotten.
    m.unconfirmed_missing["GHI-789"] = 2;
    forget_unconfirmed_missing(m);
    EXPECT_EQ(ids(confirmed_rows(m)), std::vector<std::string>{"DEF-456"});
    std::vector<std::string> left;
    for (const auto& entry : m.remembered) left.push_back(entry.first);
    EXPECT_EQ(left, (std::vector<std::string>{"ABC-123", "DEF-456", "GHI-789", "JKL"}));
    EXPECT_EQ(m.unconfirmed_missing.size(), 2u) << "the counts themselves stay";
}

TEST(Site, OverlapsAndReadsItsJsonForms) {
    EXPECT_TRUE(ids_overlap("ABC", "ABC-123"));
    EXPECT_TRUE(ids_overlap("ABC-123", "ABC"));
    EXPECT_TRUE(ids_overlap("ABC-123", "ABC-123"));
    EXPECT_FALSE(ids_overlap("ABD", "ABC-123"));

    const Site s{"ABC-123", "Combat Site", "Angel Hideaway", 45.5};
    // Boost.JSON writes doubles with an exponent, so 45.5 becomes 4.55E1, and it keeps members in
    // the order they were added.
    EXPECT_EQ(boost::json::serialize(site_to_json(s)),
              R"({"id":"ABC-123","group":"Combat Site","name":"Angel Hideaway","signal":4.55E1})");
    EXPECT_EQ(site_from_json(site_to_json(s)), s);

    struct Case {
        std::string_view text;
        std::optional<Site> want;
    };
    // Extra members are ignored and a whole-number signal is accepted, but an array must have
    // exactly four items. A member given twice has to be caught while reading the text, since a
    // parsed object keeps only one of them.
    const Case cases[] = {
        {R"({"id":"A","group":"G","name":"N","signal":12,"extra":true})", Site{"A", "G", "N", 12}},
        {R"(["A","G","N",7.5])", Site{"A", "G", "N", 7.5}},
        {R"({"id":"A","group":"G","name":"N"})", std::nullopt},
        {R"({"id":"A","group":"G","name":"N","signal":"12"})", std::nullopt},
        {R"({"id":"A","group":"G","name":"N","signal":1,"id":"B"})", std::nullopt},   // a member twice
        {R"(["A","G","N"])", std::nullopt},
        {R"(["A","G","N",1,2])", std::nullopt},
        {R"("A")", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(site_from_json_text(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vantrel::domain::scan
