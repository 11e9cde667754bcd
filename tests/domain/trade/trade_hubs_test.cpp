/*
 * Checks the fixed table of trade hubs and the lookup from a station id to its hub. The lookup
 * never fails: an id that is not a hub's station gives Jita, so callers can't tell an unknown
 * station from Jita by the result alone.
 */
#include "domain/trade/trade_hubs.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantrel::domain {
namespace {

TEST(TradeHubs, AStationGivesItsHubAndAnyOtherIdJita) {
    struct Case {
        int64_t station;
        std::string_view want_name;
    };
    const Case cases[] = {
        {60003760, "Jita"}, {60008494, "Amarr"}, {60011866, "Dodixie"}, {60004588, "Rens"}, {60005686, "Hek"},
        {0, "Jita"},        {-60008494, "Jita"}, {60000001, "Jita"},    {30002187, "Jita"},  // Amarr's system, not its station
    };
    for (const Case& c : cases) {
        const TradeHub& hub = trade_hub_by_station(c.station);
        EXPECT_EQ(hub.name, c.want_name) << c.station;
        // Compares the whole record, so a fallback that had the right name but other ids would be
        // caught.
        if (c.want_name == "Jita") EXPECT_EQ(hub, kDefaultTradeHub) << c.station << " gives Jita unchanged";
    }
    EXPECT_EQ(trade_hub_by_station(0).station_id, 60003760);
    EXPECT_EQ(trade_hub_by_station(60008494).region_id, 10000043);
}

// The table's own consistency: each station and system once, and each hub's
// full station name begins with its system's name.
TEST(TradeHubs, EveryHubIsDistinctAndNamedForItsSystem) {
    // A set drops repeats, so a station or system listed twice would leave it smaller than the
    // table.
    std::set<int64_t> stations, systems;
    for (const TradeHub& hub : kTradeHubs) {
        stations.insert(hub.station_id);
        systems.insert(hub.system_id);
        // The added space demands a whole word, so a longer name that merely starts with the same
        // letters doesn't pass.
        EXPECT_TRUE(hub.station_name.starts_with(std::string(hub.name) + " ")) << hub.station_name;
    }
    EXPECT_EQ(stations.size(), kTradeHubs.size());
    EXPECT_EQ(systems.size(), kTradeHubs.size());
    // Relies on the table's order, with Rens at index 3 and Hek at 4; reordering the hubs means
    // changing these indices.
    EXPECT_EQ(kTradeHubs[3].faction_id, kTradeHubs[4].faction_id) << "Rens and Hek share a faction";
}

}  // namespace
}  // namespace vantrel::domain
