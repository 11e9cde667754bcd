// Which characters the names read from Local belong to: one POST of the names
// to ESI's public /universe/ids, matched back name by name ignoring ASCII
// letter case. The alarm worker calls it for the members that raised an alarm.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

// Known: `id` with the name as ESI spells it. Unknown: no id, the name as read, trimmed.
struct ResolvedName {
    std::optional<int64_t> id;
    std::string name;

    bool operator==(const ResolvedName&) const = default;
};

// One result per name that isn't blank once trimmed, in order (repeats
// repeat). The names go to ESI as read, spaces and all; blank ones never do,
// and with none no request is made. Every failure leaves names unknown.
// Blocks on the network: for worker threads.
std::vector<ResolvedName> resolve_local_names(std::span<const std::string> names);

}  // namespace vantrel::app
