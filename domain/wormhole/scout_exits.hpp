// The public wormholes from Thera and Turnur that EVE-Scout's scouts publish:
// the elements of its signature list read into records, and the known-space
// exits nearest to one system by stargate, fewest jumps first. The Map page's
// Thera & Turnur section calls them.
#pragma once
#include "domain/wormhole/routes.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::domain::wormhole {

// One wormhole of the list. Texts the element lacks (or holds as another kind)
// are empty; hours that are no whole number in the signed 64-bit range are 0.
struct ScoutSignature {
    int64_t in_system_id = 0;     // the known-space (or other) exit system
    std::string out_system_name;  // Thera or Turnur
    std::string out_signature;
    std::string in_system_name;
    std::string in_region_name;
    std::string in_system_class;  // "hs", "ls", "ns", or a wormhole class
    std::string in_signature;
    std::string max_ship_size;    // "small" ... "capital"
    std::string wh_type;
    int64_t remaining_hours = 0;
    bool operator==(const ScoutSignature&) const = default;
};

// The elements, in order, whose "signature_type" is "wormhole" and whose
// "in_system_id" is a whole number in the signed 64-bit range; nothing for a
// body that isn't an array.
std::vector<ScoutSignature> scout_signatures_from_json(const boost::json::value& body);

struct ScoutExit {
    const ScoutSignature* signature = nullptr;
    int32_t jumps = 0;
};

// The exits in high-, low- or null-sec ("hs", "ls", "ns" exactly) that
// `distances` reaches, fewest jumps first, then most hours left, then list
// order; at most `limit`. The records point into `signatures`.
std::vector<ScoutExit> nearest_scout_exits(std::span<const ScoutSignature> signatures,
                                           const JumpDistances& distances, size_t limit);

}  // namespace vantrel::domain::wormhole
