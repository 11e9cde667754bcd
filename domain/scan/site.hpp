// One result row of the Probe Scanner as the scan watch reads it (`Site`),
// with its JSON form (the stored anomaly lists keep it), and `ids_overlap`, the
// rule by which an id read cut short still names the whole signature. The
// probe memory, the scanner results into signatures and the Map page use them.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain::scan {

struct Site {
    std::string id;      // normally "ABC-123", possibly cut short
    std::string group;   // "Combat Site", "Wormhole", ..., or empty
    std::string name;    // or empty
    double signal = 0;   // percent
    bool operator==(const Site&) const = default;
};

// One text begins with the other, either way; equal texts overlap.
bool ids_overlap(std::string_view a, std::string_view b);

// The object {"id", "group", "name", "signal"}.
boost::json::value site_to_json(const Site& site);

// An object with the four members (others ignored; "signal" an integer or a
// real number), or the array of the four values in that order; nothing for
// anything else.
std::optional<Site> site_from_json(const boost::json::value& value);

// The same from a JSON text, where an object naming a member twice is refused.
std::optional<Site> site_from_json_text(std::string_view text);

}  // namespace vantrel::domain::scan
