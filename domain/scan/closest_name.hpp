// Mapping a recognised text to a known one, for the readers of the game's
// scanner windows: a case-insensitive edit distance, a tolerance that grows
// with the text's length, the rule that takes a match only when one candidate
// is clearly best, the Probe Scanner's fixed word lists, and the correction of
// a site name against the known site names. `KeyIndex` holds a large set of
// candidates decoded once (the d-scan reader's type names). Pure functions.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::scan {

inline constexpr std::array<std::string_view, 7> GROUP_NAMES = {
    "Combat Site", "Ore Site", "Gas Site", "Data Site", "Relic Site", "Wormhole", "Cosmic Signature"};
inline constexpr std::array<std::string_view, 2> KIND_WORDS = {"Site", "Wormhole"};
// The Probe Scanner's column titles.
inline constexpr std::array<std::string_view, 3> HEADER_WORDS = {"Name", "Group", "Signal"};
inline constexpr std::array<std::string_view, 46> SITE_NAME_WORDS = {
    "Small",      "Medium",    "Large",     "Average",    "Enormous",     "Colossal",  "Deposit",  "and",
    "Veldspar",   "Scordite",  "Pyroxeres", "Plagioclase", "Omber",       "Kernite",   "Jaspet",   "Hemorphite",
    "Hedbergite", "Gneiss",    "Ochre",     "Dark",       "Crokite",      "Bistot",    "Arkonor",  "Mercoxit",
    "Spodumain",  "Unstable",  "Wormhole",  "Reservoir",  "Perimeter",    "Frontier",  "Core",     "Instrumental",
    "Vital",      "Ordinary",  "Sizeable",  "Bountiful",  "Vast",         "Token",     "Minor",    "Forgotten",
    "Unsecured",  "Ruined",    "Central",   "Crumbling",  "Decayed",      "Looted"};
inline constexpr std::array<std::string_view, 6> FACTION_WORDS = {"Angel",  "Blood",  "Drone",
                                                                  "Guristas", "Sansha", "Serpentis"};

// Levenshtein distance in characters after full Unicode lower-casing of both.
// With `prefix`, the distance to the candidate's best-fitting beginning, so a
// text cut off early loses nothing for the missing end.
uint32_t edit_distance(std::string_view text, std::string_view candidate, bool prefix);

// The largest distance accepted for a text of `length` characters (counted
// before lower-casing): 0 up to 3, 1 up to 6, 2 up to 11, then 3.
uint32_t match_tolerance(size_t length);

// The one candidate within tolerance whose distance is strictly smaller than
// every other's; nothing when none is within tolerance or two tie for best.
std::optional<std::string_view> closest_name(std::string_view text, std::span<const std::string_view> candidates,
                                             bool prefix);

// The group among GROUP_NAMES, matched after trimming white space at both ends.
std::optional<std::string_view> closest_group(std::string_view text);
bool is_kind_word(std::string_view text);
bool matches_word(std::string_view text, std::string_view word, bool prefix);
// Over `first` followed by `second`.
std::optional<std::string_view> closest_word(std::string_view text, std::span<const std::string_view> first,
                                             std::span<const std::string_view> second, bool prefix);

// The pairs (distance, word) of the words within the text's tolerance, in the
// words' order, unsorted; no prefix.
std::vector<std::pair<uint32_t, std::string_view>> candidates_within_tolerance(std::string_view text,
                                                                                std::span<const std::string_view> words);

// Many candidates decoded once and grouped by length, so `closest_key` skips
// the ones whose length alone puts them beyond the tolerance, and then the
// ones whose letter counts alone do.
class KeyIndex {
public:
    void add(std::string key);
    size_t size() const { return count_; }

    // How often each kind of character occurs (letters a to z one kind each,
    // the rest shared among a few kinds), at most 255.
    using Letters = std::array<uint8_t, 32>;

private:
    friend std::optional<std::string> closest_key(std::string_view text, const KeyIndex& keys, bool prefix);
    // The keys of one length (of their lower-cased characters), each field in
    // its own array so the cheap tests run over packed bytes.
    struct Bucket {
        std::vector<uint32_t> kinds;         // bit k set when kind k occurs
        std::vector<Letters> letters;
        std::vector<std::u32string> lower;   // the characters after lower-casing
        std::vector<std::string> text;
    };
    std::vector<Bucket> by_length_;
    size_t count_ = 0;
};

// closest_name over the index's keys; gives the matched key.
std::optional<std::string> closest_key(std::string_view text, const KeyIndex& keys, bool prefix);

// A recognised site name corrected against the known names: a whole or cut-off
// name within tolerance, «A or T» when two names fit a long text equally, word
// by word against the site-name and faction words when no name is near.
std::string correct_site_name(std::string_view text, std::span<const std::string> known_names);

}  // namespace vantrel::domain::scan
