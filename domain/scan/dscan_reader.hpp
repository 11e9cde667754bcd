// The Directional Scanner window read from its recognised words: the column
// titles, the list area, the type column, the rows with their recognised type
// names and distances, the "Filtered" count, whether the list goes on below,
// and the Angle label. With it the services the scan watch shares: the names
// index of the game's space objects (`build_space_type_index`), the key names
// are compared under (`name_match_key`), type-name recognition and distance
// cells as the recogniser reads them. Pixel constants are times the scale.
#pragma once
#include "domain/scan/closest_name.hpp"
#include "domain/scan/ocr_word.hpp"
#include "domain/scan/scan_objects.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::scan {

struct NameEntry {
    std::string name;    // as the static data spells it
    std::string group;
    bool ship = false;   // its category is "Ship"
    bool operator==(const NameEntry&) const = default;
};

// Names under their match keys.
class NameTable {
public:
    // A ship replaces the entry under its key; anything else only fills a free key.
    void add(std::string key, NameEntry entry);
    const NameEntry* find(std::string_view key) const;
    // The entries whose key begins with `prefix` (byte-wise), in key order.
    std::vector<const NameEntry*> with_prefix(std::string_view prefix) const;
    const KeyIndex& keys() const { return keys_; }
    size_t size() const { return entries_.size(); }

private:
    std::map<std::string, NameEntry, std::less<>> entries_;
    KeyIndex keys_;
};

// The names of every space type: those holding "♦" in `marked`, the rest in `plain`.
struct SpaceTypeIndex {
    NameTable plain;
    NameTable marked;
    void add(std::string_view name, std::string_view group_name, std::string_view category_name);
};

// From rows with `name`, `group_name` and `category_name` (the static data's
// space types), in order.
template <class Rows>
SpaceTypeIndex build_space_type_index(const Rows& rows) {
    SpaceTypeIndex index;
    for (const auto& row : rows) index.add(row.name, row.group_name, row.category_name);
    return index;
}

// Lower-cased, the recogniser's usual confusions folded ("l", "|", "!", "1" to
// "i"; "0", "ø" to "o"), quotes and "♦" dropped, words joined by one space.
std::string name_match_key(std::string_view text);

// The known type name for a type cell's text: exact key, then a cut-off
// beginning (5 characters or more), then the closest key. `glyph`: the cell
// began with a one-character word, so the "♦" names are searched.
std::optional<std::string> recognise_type_name(const SpaceTypeIndex& index, std::string_view text, bool glyph);

// A distance cell's joined words in kilometres, with the recogniser's letters
// for digits read back ("l" as 1, "O" as 0).
std::optional<double> read_ocr_distance(std::string_view text);

// The Angle label's reading.
inline constexpr uint8_t kAngleSphere = 0;   // 360° or 180°
inline constexpr uint8_t kAngleNarrow = 1;   // any other number
inline constexpr uint8_t kAngleUnread = 2;   // no label, or no number beside it
uint8_t dscan_angle_label(std::span<const OcrWord> words, double scale);

// The scan in the picture's words; nothing when no list was found, or fewer
// than half its rows have a recognised type. `height` is the picture's.
std::optional<DscanReading> read_dscan_window(std::span<const OcrWord> words, double height, double scale,
                                              const SpaceTypeIndex& index);

}  // namespace vantrel::domain::scan
