// One wormhole connection of the chain (`Link`, a row of the links store, with
// the signature at each end), the map of links by their pair, and the rules of
// its life: when it expires, which links are still alive, what a wormhole code
// and a "probably collapsed" mark do to it, and the chain's text form ("Vantrel
// chain v1") that the Map page copies and the chain import reads. The links
// store, the tracker, the chain rules and the chain map's pages use it.
#pragma once
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::wormhole {

inline constexpr double kNewLinkLife = 86400;        // seconds, until a code gives the type's own
inline constexpr double kEndOfLifeGrace = 14400;     // a hole marked end of life lasts four hours more
inline constexpr std::string_view kWhGoneNote = "wh-gone";                       // the player said it is gone
inline constexpr std::string_view kProbablyCollapsedNote = "probably-collapsed"; // not found where it should be
inline constexpr std::string_view kWormholeKind = "wormhole";
inline constexpr std::string_view kUnconfirmedKind = "unconfirmed";
inline constexpr std::string_view kChainTextHeader = "Vantrel chain v1";

// One row of `wh_links`. `a` is the smaller id, `b` the larger; times are Unix
// seconds. Owns its texts and is copied whole.
struct Link {
    int64_t a = 0;
    int64_t b = 0;
    std::string kind;
    double first_seen = 0;
    double last_seen = 0;
    int64_t character_id = 0;    // the pilot whose jump made it; 0 from chain text
    std::optional<double> eol_at;
    bool critical = false;       // mass_crit 1
    bool reduced = false;        // mass_crit 2
    std::string note;
    std::string code;            // the wormhole type's code, empty while unknown
    std::string sig_a;           // signature ids at each end, empty while unknown
    std::string sig_b;
    double life = kNewLinkLife;  // seconds from first_seen

    // Takes the code when `wh_types` knows it (case-sensitive) and, when the type
    // has a lifetime, its life; an exit-side type never replaces a code already set.
    void apply_code(std::string_view new_code, const WhTypeTable& wh_types);

    // The signature id on that system's side: `sig_a` for `a`, else `sig_b`
    // (for a system at neither end too).
    const std::string& signature_at(int64_t system) const { return system == a ? sig_a : sig_b; }
    void set_signature(int64_t system, std::string_view id) { (system == a ? sig_a : sig_b) = std::string(id); }
    // The player said the hole is gone and kept the known-space side.
    void mark_wh_gone() { note = std::string(kWhGoneNote); }

    bool operator==(const Link&) const = default;
};

// A link's (a, b). Collections of links are keyed by it.
using LinkPair = std::pair<int64_t, int64_t>;
struct LinkPairHash {
    size_t operator()(const LinkPair& p) const {
        const uint64_t a = static_cast<uint64_t>(p.first), b = static_cast<uint64_t>(p.second);
        return std::hash<uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2)));
    }
};

// Links by their pair; ordered, so every walk over them is the same from run to run.
using LinkMap = std::map<LinkPair, Link>;

// The pair a link is stored under: (smaller id, larger id), whichever way round
// the two systems are named.
inline LinkPair link_pair(int64_t x, int64_t y) { return x < y ? LinkPair{x, y} : LinkPair{y, x}; }

// first_seen + life, or four hours after eol_at when that is sooner; a side that
// is no number is ignored.
double link_expiry(const Link& link);
// Alive while `now` is before the expiry, and whenever either is no number.
bool link_alive(const Link& link, double now);
// The alive links, in the given order.
std::vector<Link> alive_links(std::span<const Link> links, double now);

// The note becomes "probably-collapsed", unless it is "wh-gone".
void mark_probably_collapsed(Link& link);

// The header line, then one line per link in the given order, joined by line
// feeds with none after the last. Nothing but the note's "|" and line feeds is
// changed: names, ids and codes are written as they stand.
std::string chain_text(std::span<const Link> links, const std::function<std::string(int64_t)>& name_of);

}  // namespace vantrel::domain::wormhole
