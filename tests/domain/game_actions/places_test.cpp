/*
 * Checks how places to fly to are gathered, read, grouped and saved, and how a route is described
 * by the ships lost along it. Hubs and pilots' spots become Destination values, JSON bookmarks
 * parse into the same type, and fly_to_groups puts them under sorted headings. A Destination from
 * a form goes back into the JSON array, where the parser must read it as the same value. The route
 * tests join systems to kill counts by system id and look at both the notes and the stops of the
 * report.
 */
#include "domain/game_actions/places.hpp"

#include "base/json_text.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

std::vector<std::string> ids_of(const std::vector<Destination>& ds) {
    std::vector<std::string> out;
    for (const auto& d : ds) out.push_back(d.id);
    return out;
}

// Throws on text that isn't JSON or whose top value isn't an array, so a mistyped literal fails
// its test instead of passing as an empty list.
boost::json::array array_of(std::string_view text) { return boost::json::parse(text).as_array(); }

TEST(RouteDestinationOptions, GivesTheHubsThenOnePlacePerPilotAndLocation) {
    const auto hubs = trade_hub_destinations();
    ASSERT_EQ(hubs.size(), 5U);
    EXPECT_EQ(hubs[0], (Destination{"hub:60003760", "Jita IV - Moon 4 - Caldari Navy Assembly Plant", "Trade hubs", "",
                                    60003760, 30000142, false}));
    EXPECT_EQ(ids_of(hubs), (std::vector<std::string>{"hub:60003760", "hub:60008494", "hub:60011866", "hub:60004588",
                                                      "hub:60005686"}));

    // Ana's clone at 100 repeats her home and is dropped, the second one at 200 repeats the first,
    // and 300 has system 0. Bo still gets his own entry for 200, because repeats are judged per
    // pilot. Cy's home has no system, yet it still claims location 400, so the clone there isn't
    // offered either.
    const std::vector<PilotPlaces> pilots = {
        {"Ana",
         PlaceSpot{"Ana's home", 100, 30000142},
         {{"home again", 100, 30000142}, {"Clone A", 200, 30000143}, {"Clone A again", 200, 30000143},
          {"no system", 300, 0}}},
        {"Bo", std::nullopt, {{"Clone A", 200, 30000143}}},
        {"Cy", PlaceSpot{"unknown system", 400, 0}, {{"Cy clone", 400, 30000144}}},
    };
    auto all = route_destination_options(pilots);
    // The erase below steps five past begin(), which is undefined on a shorter list, so the test
    // has to stop here.
    ASSERT_GE(all.size(), 5U);
    all.erase(all.begin(), all.begin() + 5);
    EXPECT_EQ(ids_of(all), (std::vector<std::string>{"home:Ana", "jc:Ana:200", "jc:Bo:200"}));
    EXPECT_EQ(all[0], (Destination{"home:Ana", "Ana's home", "Home", "Ana", 100, 30000142, false}));
    // The first clone at a location names it: "Clone A", not "Clone A again".
    EXPECT_EQ(all[1], (Destination{"jc:Ana:200", "Clone A", "Jump clones", "Ana", 200, 30000143, false}));
}

// Five of the fifteen items survive. Numbers lose their fraction towards zero (-2.9 gives -2) and
// saturate at the int64_t limits, but a digit string one past the limit drops its item. An empty
// name is kept, while an absent or non-text name isn't. An empty or absent group becomes "My
// bookmarks", and the number 7 as character becomes empty text.
TEST(BookmarksParse, ReadsTolerantlyAndSaturates) {
    const auto parsed = bookmarks_parse(array_of(R"([
        {"name":"Digits","location_id":"60003760","system_id":"+30000142"},
        {"name":"Fraction","location_id":1.5e3,"system_id":-2.9,"group":"","character":"Ana"},
        {"name":"Huge","location_id":18446744073709551615,"system_id":1e300,"group":"Mine"},
        {"name":"Negative huge","location_id":-1e300,"system_id":"-9223372036854775808"},
        {"name":"","location_id":5,"system_id":6,"character":7},
        {"name":"Trailing letter","location_id":"6000x","system_id":1},
        {"name":"Lone sign","location_id":"+","system_id":1},
        {"name":"Empty","location_id":"","system_id":1},
        {"name":"Too long","location_id":"9223372036854775808","system_id":1},
        {"name":"Missing system","location_id":1},
        {"name":"Bool","location_id":true,"system_id":1},
        {"location_id":1,"system_id":1},
        {"name":3,"location_id":1,"system_id":1},
        "not an object", null
    ])"));
    const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    // The id is built from the location after reading, so 1.5e3 gives "c:1500" and the saturated
    // values show up in the ids too.
    const std::vector<Destination> want = {
        {"c:60003760", "Digits", "My bookmarks", "", 60003760, 30000142, true},
        {"c:1500", "Fraction", "My bookmarks", "Ana", 1500, -2, true},
        {"c:9223372036854775807", "Huge", "Mine", "", max, max, true},
        {"c:-9223372036854775808", "Negative huge", "My bookmarks", "", min, min, true},
        {"c:5", "", "My bookmarks", "", 5, 6, true},
    };
    EXPECT_EQ(parsed, want);
}

TEST(FlyToGroups, GroupsInOrderOfFirstSightThenSortsTheHeadings) {
    EXPECT_TRUE(fly_to_groups({}).empty());
    const std::vector<Destination> ds = {
        {"c:1", "one", "Zulu"},          {"c:2", "two", "My bookmarks"}, {"hub:1", "hub", "Trade hubs"},
        {"c:3", "three", "alpha"},       {"jc:a:1", "jc", "Jump clones"}, {"c:4", "four", "Zulu"},
    };
    const auto groups = fly_to_groups(ds);
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Trade hubs", "Jump clones", "alpha", "My bookmarks", "Zulu"}));
    // The two "Zulu" places are apart in the input but share one group and keep their input order.
    EXPECT_EQ(ids_of(groups.back().destinations), (std::vector<std::string>{"c:1", "c:4"}));
}

TEST(SavedBookmarks, AddMovesAPlaceToTheEndAndRemoveKeepsTheRest) {
    const auto current = array_of(R"([{"name":"A","location_id":1,"system_id":9},
        {"name":"B","location_id":2,"system_id":9},{"name":"As text","location_id":"1","system_id":9},
        {"name":"Fraction","location_id":1.0,"system_id":9},"junk"])");
    const Destination place{"c:1", "A new", "My bookmarks", "", 1, 30000142, true};
    // Only the item whose location_id is the integer 1 gives way to the new place; "1" as text,
    // 1.0 and "junk" stay untouched. Comparing text also pins the key order of the new object and
    // that 1.0 is still written as 1.0.
    EXPECT_EQ(json_text(bookmark_from_form(current, place)),
              R"([{"name":"B","location_id":2,"system_id":9},{"name":"As text","location_id":"1","system_id":9},)"
              R"({"name":"Fraction","location_id":1.0,"system_id":9},"junk",)"
              R"({"character":"","group":"My bookmarks","location_id":1,"name":"A new","system_id":30000142}])");
    EXPECT_EQ(bookmarks_without(current, 77), current);
    EXPECT_EQ(bookmarks_without(current, 2).size(), 4U);
    // The written object holds no id, so equality here shows that parsing rebuilds it from the
    // location.
    EXPECT_EQ(bookmarks_parse(bookmark_from_form({}, place)), (std::vector<Destination>{place}));
}

TEST(RouteGankNote, NotesLowSecBusyAndKnownGankSystemsInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<RouteSystem> route;
        std::map<int64_t, uint32_t> ganks;
        std::vector<RouteNote> want;
    };
    // Kills count only between the ends: from 3 a system is named, and from 8 the note turns from
    // "warn" to "bad". Low security counts at the ends too. The busiest comes first (8 before 3),
    // and equal counts keep route order. Uedama with 5 kills gets the busy note alone; with 2 it
    // gets the known-system note, which also names Sivala at the end of the route.
    const Case cases[] = {
        {"quiet", {{"Jita", 1, 0.9}, {"Perimeter", 2, 0.9}, {"Urlen", 3, 0.5}}, {}, {{"good", std::string(kQuietRouteText)}}},
        {"two systems are never busy", {{"Jita", 1, 0.9}, {"Uedama", 2, 0.5}}, {{1, 20}, {2, 20}},
         {{"good", std::string(kQuietRouteText)}}},
        {"Uedama busy between the ends", {{"A", 1, 0.9}, {"Uedama", 2, 0.5}, {"B", 3, 0.9}}, {{2, 5}},
         {{"warn", "Ships dying in the last hour: Uedama (5 ships)."}}},
        {"Uedama quiet", {{"A", 1, 0.9}, {"Uedama", 2, 0.5}, {"Sivala", 3, 0.6}}, {{2, 2}},
         {{"warn", "Known gank system on the way: Uedama, Sivala. Quiet now; don't autopilot."}}},
        {"low-sec ends included, NaN nowhere", {{"Tama", 1, 0.3}, {"X", 2, nan}, {"Y", 4, 0.9}, {"Amamake", 3, -0.1}},
         {{2, 10}}, {{"bad", "Leaves high-sec: Tama, Amamake."}}},
        {"8 then 3 is bad", {{"A", 1, 0.9}, {"B", 2, 0.9}, {"C", 3, 0.9}, {"D", 4, 0.9}}, {{2, 3}, {3, 8}},
         {{"bad", "Ships dying in the last hour: C (8 ships), B (3 ships)."}}},
        {"7 and 7 is a warning", {{"A", 1, 0.9}, {"B", 2, 0.9}, {"C", 3, 0.9}, {"D", 4, 0.9}}, {{2, 7}, {3, 7}},
         {{"warn", "Ships dying in the last hour: B (7 ships), C (7 ships)."}}},
    };
    for (const auto& c : cases) EXPECT_EQ(route_gank_note(c.route, c.ganks).notes, c.want) << c.label;
}

TEST(RouteGankNote, NamesTheFiveBusiestAndTotalsEveryStop) {
    std::vector<RouteSystem> route = {{"Start", 1, 0.9}};
    std::map<int64_t, uint32_t> ganks = {{1, 4}, {99, 2}};
    for (int64_t i = 0; i < 6; ++i) {
        route.push_back({"S" + std::to_string(i), 10 + i, 0.5});
        // The middle systems get 3 to 8 kills, so all six are busy and S0, the least busy, falls
        // outside the five names.
        ganks[10 + i] = static_cast<uint32_t>(3 + i);
    }
    route.push_back({"End", 99, 0.9});
    const auto report = route_gank_note(route, ganks);
    ASSERT_EQ(report.notes.size(), 1U);
    EXPECT_EQ(report.notes[0], (RouteNote{"bad", "Ships dying in the last hour: S5 (8 ships), S4 (7 ships), S3 (6 "
                                                 "ships), S2 (5 ships), S1 (4 ships)."}));
    // The total covers S0 and both ends as well, which the note leaves out: 4 + 33 + 2 = 39.
    EXPECT_EQ(route_kill_total(report), 4U + 3 + 4 + 5 + 6 + 7 + 8 + 2);
    EXPECT_EQ(report.stops[1], (RouteStop{"S0", 10, 0.5, 3, false}));
}

}  // namespace
}  // namespace vantrel::domain
