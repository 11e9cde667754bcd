// Names as the wiki writes them, matched to CCP's: the simplified name and the
// compact key that the library's maps are keyed by, the matching of one enemy
// cell («Gistii Hijacker / Outlaw», plurals, typos) to NPC names through a
// NameIndex, and the Ratcliff/Obershelp similarity by which a site or mission
// page finds its CCP dungeon or mission when no key matches exactly.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::domain::library {

// Lower-case ASCII letters, digits and the blanks between them ("-" is a blank);
// everything else dropped, blanks inside kept as they are.
std::string simplify_name(std::string_view name);

// Letters and digits only, with the variants that differ between the wiki and
// CCP folded: bracketed notes, part numbers ("Part 2", "2nd part", "P2"),
// "Blood Raiders", "Sansha's", "Guristas" and a leading "The".
std::string name_key(std::string_view name);

// Whether the words, joined by blanks, keep any text through simplify_name.
bool has_name_text(std::span<const std::string> words);

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

// Built once per library rebuild and used by its one thread.
struct NameIndex {
    NameMap<std::vector<int64_t>> npc_names;  // simplify_name of an NPC's name → its type ids
    NameMap<std::string> other_names;         // simplify_name of any other type's name → the name as CCP writes it
    std::unordered_set<std::string, StringHash, std::equal_to<>> known_words;  // every blank-separated piece of both
    // NPC-name keys by word count (blanks + 1), each list in byte order so that
    // the first loose match never depends on the order of a hash map.
    std::map<size_t, std::vector<std::string>> names_by_word_count;
    // Outcome of each loose match tried: the NPC-name key, or nothing.
    NameMap<std::optional<std::string>> memo;
};

NameIndex build_name_index(NameMap<std::vector<int64_t>> npc_names, NameMap<std::string> other_names);

// The keys (of npc_names or other_names) that one wiki name stands for, at most
// one per alternative, in the order of the alternatives; empty when nothing
// matched. Grows the index's memo.
std::vector<std::string> match_wiki_name(NameIndex& index, std::string_view name);

// The name's alternatives («A / B», «A or B», «A, B») as lists of words, with
// bracketed notes, dot runs and asterisks gone and word-less pieces dropped.
std::vector<std::vector<std::string>> name_alternatives(std::string_view name);

// Whether the candidate's words match the NPC-name key's words one by one,
// allowing one typo (two in words of 10 bytes or more) in words CCP never uses.
bool words_match_loosely(const NameIndex& index, std::span<const std::string_view> words, std::string_view key);

// Bytes in common by Ratcliff/Obershelp: the longest common run (the first
// one in a, then in b, among equals), then the same on each side of it.
size_t common_char_count(std::string_view a, std::string_view b);

namespace detail {
// Fills a byte histogram of the name, for the bound below.
void count_bytes(std::string_view name, std::array<uint32_t, 256>& counts);
// The similarity of key and name when it can reach the threshold, else nothing;
// `name_counts` is count_bytes of the name.
std::optional<double> similarity_at_least(std::string_view key, std::string_view name,
                                          const std::array<uint32_t, 256>& name_counts, double threshold);
}  // namespace detail

// The entry whose key is most like the name (2 × common_char_count / total
// length), at or above the threshold; ties go to the key that sorts later.
template <class Map>
const typename Map::value_type* closest_name(std::string_view name, const Map& map, double threshold) {
    std::array<uint32_t, 256> counts{};
    detail::count_bytes(name, counts);
    const typename Map::value_type* best = nullptr;
    double best_similarity = 0;
    for (const auto& entry : map) {
        const std::string_view key = entry.first;
        const std::optional<double> s = detail::similarity_at_least(key, name, counts, threshold);
        if (!s) continue;
        if (!best || *s > best_similarity || (*s == best_similarity && key > std::string_view(best->first))) {
            best = &entry;
            best_similarity = *s;
        }
    }
    return best;
}

}  // namespace vantrel::domain::library
