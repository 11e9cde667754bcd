// The Probe Scanner's copied result list as signatures (`parse_probe_scanner_paste`),
// their merge with what a system already holds (`merge_sigs`), and the rules
// the paste then decides the chain by: which stored id a pasted one completes,
// which holes are new, how deep each system lies in its chain and which end of
// a hole is its K162. app/wormhole's paste, its link step and the scanner
// results call them.
#pragma once
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain::wormhole {

inline constexpr std::string_view kK162Code = "K162";

// Each signature row of the text (an id such as "ABC-123" in the first of at
// least four tab-separated fields, not an anomaly) as a Sig, wormhole groups
// of the game's languages read as "Wormhole". An id given twice keeps its
// first place and its last row's values.
std::vector<Sig> parse_probe_scanner_paste(std::string_view text);

struct MergedSigs {
    std::vector<Sig> merged;   // one per pasted Sig, by id (bytes, stable)
    std::vector<Sig> missing;  // the stored Sigs the paste lacks, in stored order
};

// A pasted Sig takes from the stored one of its id the group and name it
// lacks, the higher signal, and the code and note.
MergedSigs merge_sigs(std::span<const Sig> stored, std::span<const Sig> pasted);

// True when `id` is longer than `prefix` and begins with it byte for byte: the
// whole id of a signature first stored (or read) cut short.
bool completes_id(std::string_view id, std::string_view prefix);

// The ids of the merged "Wormhole" rows that were stored under another group
// or not at all, in merged order.
std::vector<std::string> new_wormhole_ids(std::span<const Sig> stored, std::span<const Sig> merged);

// Every system of the chains of the links alive at `now` with its depth once
// the chain is re-rooted at its best known-space exit; a system two chains hold
// keeps the later chain's depth.
std::unordered_map<int64_t, int32_t> exit_depths(const LinkMap& links, double now, const UniverseMap& map);

// Whether `here`'s end of the hole to `there` is its K162 (the exit side):
// towards known space from wormhole space, towards a shallower known-space
// system, or from the deeper of two wormhole systems.
bool is_k162_end(bool here_wormhole, bool there_wormhole, int32_t here_depth, int32_t there_depth);

}  // namespace vantrel::domain::wormhole
