// The five NPC trade hubs every market feature works against, in their fixed
// order, with the stations' full names; the lookup of a hub by its station.
// The hub choice, the fee rule and the market, industry and planetary pages use them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel::domain {

struct TradeHub {
    std::string_view name;          // the system, as the hub is called
    std::string_view region_name;
    int64_t station_id = 0;
    int64_t system_id = 0;
    int64_t region_id = 0;
    int64_t corporation_id = 0;     // owns the station; its standing lowers the broker fee
    int64_t faction_id = 0;         // that corporation's; so does this one
    std::string_view station_name;  // for the lists that show the station
    bool operator==(const TradeHub&) const = default;
};

inline constexpr std::array<TradeHub, 5> kTradeHubs = {{
    {"Jita", "The Forge", 60003760, 30000142, 10000002, 1000035, 500001,
     "Jita IV - Moon 4 - Caldari Navy Assembly Plant"},
    {"Amarr", "Domain", 60008494, 30002187, 10000043, 1000086, 500003, "Amarr VIII (Oris) - Emperor Family Academy"},
    {"Dodixie", "Sinq Laison", 60011866, 30002659, 10000032, 1000120, 500004,
     "Dodixie IX - Moon 20 - Federation Navy Assembly Plant"},
    {"Rens", "Heimatar", 60004588, 30002510, 10000030, 1000049, 500002, "Rens VI - Moon 8 - Brutor Tribe Treasury"},
    {"Hek", "Metropolis", 60005686, 30002053, 10000042, 1000057, 500002, "Hek VIII - Moon 12 - Boundless Creation Factory"},
}};

// Jita: where everything falls back to.
inline constexpr const TradeHub& kDefaultTradeHub = kTradeHubs[0];

// The hub whose station that is; nothing for any other id.
const TradeHub* find_trade_hub(int64_t station_id);

// The hub of that station; Jita, as it stands, for any other id.
const TradeHub& trade_hub_by_station(int64_t station_id);

}  // namespace vantrel::domain
