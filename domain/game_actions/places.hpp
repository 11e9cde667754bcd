// The Places screen's rules: the destinations it offers (trade hubs, each pilot's
// home and jump clones, the saved bookmarks), their headings in a fixed order,
// the saved bookmark list kept under the setting "bookmarks", and the safety
// notes of a gate route. The Places screen and its bookmark forms call these; pure.
#pragma once
#include <boost/json/array.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kTradeHubsGroup = "Trade hubs";
inline constexpr std::string_view kHomeGroup = "Home";
inline constexpr std::string_view kJumpClonesGroup = "Jump clones";
inline constexpr std::string_view kMyBookmarksGroup = "My bookmarks";
inline constexpr std::string_view kQuietRouteText = "Quiet route: no recent ship kills along the way.";

struct Destination {
    std::string id;         // "hub:{station}", "home:{pilot}", "jc:{pilot}:{location}" or "c:{location}"
    std::string label;
    std::string group;
    std::string character;  // the pilot's name, or empty
    int64_t location_id = 0;
    int64_t system_id = 0;
    bool saved = false;     // a saved bookmark, which the user may remove
    bool operator==(const Destination&) const = default;
};

struct DestinationGroup {
    std::string name;
    std::vector<Destination> destinations;
    bool operator==(const DestinationGroup&) const = default;
};

struct PlaceSpot {
    std::string name;
    int64_t location_id = 0;
    int64_t system_id = 0;   // 0 when not known
};

struct PilotPlaces {
    std::string name;
    std::optional<PlaceSpot> home;
    std::vector<PlaceSpot> jump_clones;
};

struct RouteSystem {
    std::string name;
    int64_t system_id = 0;
    double security = 0;
};

struct RouteStop {
    std::string name;
    int64_t system_id = 0;
    double security = 0;
    uint32_t ganks = 0;
    bool known_gank_system = false;   // Uedama or Sivala
    bool operator==(const RouteStop&) const = default;
};

struct RouteNote {
    std::string level;   // "bad", "warn" or "good"
    std::string text;
    bool operator==(const RouteNote&) const = default;
};

struct RouteReport {
    std::vector<RouteStop> stops;
    std::vector<RouteNote> notes;
};

// The five trade hubs, in their fixed order.
std::vector<Destination> trade_hub_destinations();
// The trade hubs, then each pilot's home and jump clones (one per location a pilot).
std::vector<Destination> route_destination_options(const std::vector<PilotPlaces>& pilots);

// The saved bookmarks of the array's usable elements, in order; the rest are passed over.
std::vector<Destination> bookmarks_parse(const boost::json::array& elements);

// Trade hubs, Home, Jump clones first, then the other groups by name without
// regard to ASCII case; each group's destinations in input order.
std::vector<DestinationGroup> fly_to_groups(const std::vector<Destination>& destinations);

// The array without the place's location, then the place as the last element.
boost::json::array bookmark_from_form(const boost::json::array& current, const Destination& place);
// The array without every element saved for that location.
boost::json::array bookmarks_without(const boost::json::array& current, int64_t location_id);

// The stops with their gank counts and the route's notes, most serious first.
RouteReport route_gank_note(const std::vector<RouteSystem>& route, const std::map<int64_t, uint32_t>& gank_counts);
uint32_t route_kill_total(const RouteReport& report);

}  // namespace vantrel::domain
