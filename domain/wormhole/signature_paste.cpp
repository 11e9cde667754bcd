/*
 * Reads copied Probe Scanner text into Sigs and merges them with a system's stored ones. The
 * parser yields one Sig per id, with hole groups brought to a single spelling that the later group
 * comparisons depend on. The merge fills gaps from the stored Sigs and reports those the paste
 * lacks; comparing the merged list with the stored one then shows which holes are new. Two further
 * rules work on chain depth: one measures it from each chain's exit, the other uses two depths to
 * decide which end of a hole is the K162.
 */
#include "domain/wormhole/signature_paste.hpp"

#include "base/ascii.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "domain/wormhole/chains.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::domain::wormhole {

namespace {

// The scan group the game gives anomalies, and the group of a hole, in the
// client's languages.
constexpr std::array<std::string_view, 4> kAnomalyScanGroups = {"Cosmic Anomaly", "Kosmische Anomalie",
                                                                "Anomalie cosmique", "Космическая аномалия"};
constexpr std::array<std::string_view, 4> kWormholeGroups = {"Wormhole", "Wurmloch", "Trou de ver", "Червоточина"};

constexpr size_t kSignatureFields = 4;
// An index, not a count: the signal is the optional fifth field, so a row of exactly four fields
// passes and gets signal 0.
constexpr size_t kSignalField = 4;

bool capital(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// "ABC-123": the form the Probe Scanner shows a signature's id in.
bool signature_id(std::string_view id) {
    // The length test comes first, so the indexing after it never runs past a shorter field.
    return id.size() == 7 && capital(id[0]) && capital(id[1]) && capital(id[2]) && id[3] == '-' && digit(id[4]) &&
           digit(id[5]) && digit(id[6]);
}

template <size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& texts) {
    return std::ranges::find(texts, text) != texts.end();
}

// "100,0%" and "17.5%%" as the game's locales copy them.
double signal_of(std::string_view field) {
    while (field.ends_with('%')) field.remove_suffix(1);
    // "17,5%" has become "17,5" by now and reads as 17.5; text that is no number counts as 0.
    return parse_decimal_f64(replace_text(field, ",", ".")).value_or(0);
}

}  // namespace

std::vector<Sig> parse_probe_scanner_paste(std::string_view text) {
    std::vector<Sig> out;
    std::unordered_map<std::string, size_t> place;
    for_each_line(text, [&](std::string_view line) {
        std::vector<std::string_view> fields = split_text(line, "\t");
        if (fields.size() < kSignatureFields) return;
        for (std::string_view& f : fields) f = trim_white_space(f);
        if (!signature_id(fields[0]) || one_of(fields[1], kAnomalyScanGroups)) return;
        Sig sig;
        sig.sig_id = std::string(fields[0]);
        sig.group = one_of(fields[2], kWormholeGroups) ? std::string(kWormholeGroup) : std::string(fields[2]);
        sig.name = std::string(fields[3]);
        sig.signal = fields.size() > kSignalField ? signal_of(fields[kSignalField]) : 0;
        // out.size() is the index the Sig will get if its id is new. For a repeated id try_emplace
        // leaves the first index alone, and the later row overwrites that slot.
        auto [at, fresh] = place.try_emplace(sig.sig_id, out.size());
        if (fresh)
            out.push_back(std::move(sig));
        else
            out[at->second] = std::move(sig);
    });
    return out;
}

MergedSigs merge_sigs(std::span<const Sig> stored, std::span<const Sig> pasted) {
    std::unordered_map<std::string_view, const Sig*> by_id;
    // The keys are views into the stored Sigs, which must stay unchanged during the merge. If an
    // id is stored twice, the first one counts.
    for (const Sig& s : stored) by_id.try_emplace(s.sig_id, &s);
    std::unordered_set<std::string_view> in_paste;

    MergedSigs out;
    out.merged.reserve(pasted.size());
    for (const Sig& p : pasted) {
        // Views the pasted Sig's own id, not that of the copy m, which is moved away below.
        in_paste.insert(p.sig_id);
        Sig m = p;
        m.missing = false;
        if (auto it = by_id.find(p.sig_id); it != by_id.end()) {
            const Sig& s = *it->second;
            if (m.group.empty()) m.group = s.group;
            if (m.name.empty()) m.name = s.name;
            // A weaker reading doesn't undo progress: stored 100 against pasted 25.5 stays 100.
            if (p.signal < s.signal) m.signal = s.signal;
            m.code = s.code;
            m.note = s.note;
        }
        out.merged.push_back(std::move(m));
    }
    // These are copied as stored; their missing flag isn't set here.
    for (const Sig& s : stored)
        if (!in_paste.contains(s.sig_id)) out.missing.push_back(s);
    std::ranges::stable_sort(out.merged, {}, &Sig::sig_id);
    return out;
}

bool completes_id(std::string_view id, std::string_view prefix) {
    return id.size() > prefix.size() && id.starts_with(prefix);
}

std::vector<std::string> new_wormhole_ids(std::span<const Sig> stored, std::span<const Sig> merged) {
    std::vector<std::string> ids;
    for (const Sig& m : merged) {
        if (m.group != kWormholeGroup) continue;
        // Needs the Sigs as they were before the merge. A row stored with an empty group that now
        // reads "Wormhole" counts as new; one already stored as a wormhole doesn't.
        auto before = std::ranges::find(stored, m.sig_id, &Sig::sig_id);
        if (before == stored.end() || before->group != kWormholeGroup) ids.push_back(m.sig_id);
    }
    return ids;
}

std::unordered_map<int64_t, int32_t> exit_depths(const LinkMap& links, double now, const UniverseMap& map) {
    std::vector<Link> all;
    all.reserve(links.size());
    for (const auto& entry : links) all.push_back(entry.second);
    std::unordered_map<int64_t, int32_t> depths;
    // Depths count from the re-rooted exit, not from the root build_chains chose.
    for (const Chain& chain : build_chains(all, now, {}))
        for (const ChainSystem& s : reroot_at_exit(chain, map).systems) depths[s.system] = s.depth;
    return depths;
}

bool is_k162_end(bool here_wormhole, bool there_wormhole, int32_t here_depth, int32_t there_depth) {
    // Towards known space a wormhole system's end is the K162 whatever the depths; between two
    // known systems the deeper end is.
    if (!there_wormhole) return here_wormhole || there_depth < here_depth;
    // From depth 2 to depth 1 this is true, and false the other way round. At equal depths neither
    // end qualifies.
    return here_wormhole && there_depth < here_depth;
}

}  // namespace vantrel::domain::wormhole
