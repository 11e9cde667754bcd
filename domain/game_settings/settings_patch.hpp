// Changing single values of a game client settings file without disturbing
// any other byte the game wrote: finding a key path's value bytes, splicing
// new encodings over them, keeping the file's shared objects and references
// valid around the splice (an object defined inside a replaced value moves to
// its first surviving reference; the slots are renumbered 1..k), and checking
// the result by decoding it again. Works on buffers only: the overview install
// and the window layouts patch with it and write through the checked write.
#pragma once
#include "base/result.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "domain/game_settings/settings_value.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::game_settings {

inline constexpr std::string_view kNoSettingPrefix = "no setting ";   // + the path joined with "/"
inline constexpr std::string_view kOverlappingSettings = "overlapping settings";
inline constexpr std::string_view kMissingKey = "missing key";
inline constexpr std::string_view kNotADict = "not a dict";
inline constexpr std::string_view kSlotsNotNumbered = "shared slots aren't numbered 1..count";
inline constexpr std::string_view kTableDoesntMatch = "shared table doesn't match the objects";
inline constexpr std::string_view kDidntReadBack = "the changed file didn't read back as expected";

// The new value for the value at a key path (text keys of dictionaries,
// outermost first; never empty).
struct SettingsEdit {
    std::vector<std::string> path;
    SettingsValue value;
};

// The bytes a value occupies in the file: start up to (not including) end.
struct SettingSpan {
    size_t start = 0;
    size_t end = 0;
    bool operator==(const SettingSpan&) const = default;
};

// The file's text-keyed dictionary entries with their byte positions (one
// decoding pass with only that list recorded), or the decoding error.
Result<std::vector<DictEntryPos>> index_dict_entries(std::span<const uint8_t> file);

// The value bytes of the key path, each key a direct member of the level
// before it (a key deeper inside another keyed value doesn't count). "no
// setting a/b" when a key isn't there; decodes the file once.
Result<SettingSpan> locate_setting(std::span<const uint8_t> file, std::span<const std::string> path);

// Puts `value` at the path in the tree: kNotADict when a level isn't a Dict,
// kMissingKey when it has no entry with that text key (the first one counts).
Status set_in_tree(SettingsValue& tree, std::span<const std::string> path, SettingsValue value);

// The table's numbers are exactly 1..its length (kSlotsNotNumbered), the
// stream decodes, and it uses every table entry (kTableDoesntMatch).
Status check_shared_structure(std::span<const uint8_t> file);

// The file with every edit applied; nothing is written. Only existing keys
// can be replaced ("no setting …"); overlapping edits fail
// (kOverlappingSettings); the result must decode to the input's tree with the
// edits applied (kDidntReadBack), so a file holding a NaN never patches.
Result<std::vector<uint8_t>> patch_settings(std::span<const uint8_t> file, std::span<const SettingsEdit> edits);

}  // namespace vantrel::domain::game_settings
