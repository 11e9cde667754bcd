// Reading a chain another player copied ("Vantrel chain v1", the text
// chain_text writes) back into links: the parse with one problem text per
// line it can't use, the readers of a line's fields, and which imported links
// are newer than the player's own (`newer_links`). The text is data only.
// app/wormhole/chain_import calls them.
#pragma once
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::wormhole {

// Imported holes whose kind the line doesn't name.
inline constexpr std::string_view kImportedKind = "WORMHOLE";

struct ChainParse {
    std::vector<Link> links;            // of the lines that read, in text order
    std::vector<std::string> problems;  // "Line {n}: ..." for each line that doesn't
};

// A system token's id, or nothing when it names none.
using SystemResolver = std::function<std::optional<int64_t>(std::string_view token)>;

// Lines are counted from 1 with the blank ones; blank lines and the header are
// skipped. With `check_future`, a line last seen more than a day after `now`
// is refused.
ChainParse parse_chain_text(std::string_view text, const SystemResolver& resolver, bool check_future, double now);

// A decimal id the map holds, else the system of that name with A to Z read
// either case (the lowest id should two share it).
std::optional<int64_t> resolve_system_token(const UniverseMap& map, std::string_view token);

// The two sides of the first " > ", trimmed; nothing without one.
std::optional<std::pair<std::string, std::string>> split_pair(std::string_view text);

// The finite number of the first "key=" token of the blank-separated fields.
std::optional<double> line_number_field(std::string_view fields, std::string_view key);

// The imported links still alive at `now` whose times add up and that were
// seen later than the player's own link of the pair, in their order.
std::vector<Link> newer_links(const LinkMap& existing, std::span<const Link> imported, double now);

}  // namespace vantrel::domain::wormhole
