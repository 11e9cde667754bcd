// The reader of the game client's binary settings files: the container check
// (marker byte, shared count, shared table at the end) and the decoding of the
// value stream into a SettingsValue tree, shared references resolved into
// copies. The reader takes the file's bytes as outside input: nesting is
// bounded and every count is checked against the bytes left before anything is
// allocated. A recording pass also notes the byte positions of shared slots,
// references and dictionary entries, for the writer that patches single
// values. The Local watch, the scan watch and the game-settings pages call it.
#pragma once
#include "base/result.hpp"
#include "domain/game_settings/settings_value.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::game_settings {

inline constexpr uint32_t kMaxSettingsDepth = 200;
inline constexpr size_t kStreamStart = 5;   // offsets count from the start of the file

// The offset of a shared-flagged opcode and the slot it took from the table.
struct SharedSlotPos {
    size_t opcode_offset = 0;
    uint32_t slot = 0;
    bool operator==(const SharedSlotPos&) const = default;
};
// A reference opcode's offset, the offset just past its slot number, the slot.
struct ReferencePos {
    size_t opcode_offset = 0;
    size_t end_offset = 0;
    uint32_t slot = 0;
    bool operator==(const ReferencePos&) const = default;
};
// A dictionary entry with a text key: the value occupies value_offset up to key_offset.
struct DictEntryPos {
    std::string key;
    size_t value_offset = 0;
    size_t key_offset = 0;
    bool operator==(const DictEntryPos&) const = default;
};

struct SettingsContainer {
    size_t stream_end = 0;               // the shared table starts here
    std::vector<uint32_t> shared_table;  // slot numbers, in table order
};

// "not an EVE settings file" (4 bytes or fewer, or no "~" first) or "bad shared
// count" (the table would not fit after the 5 header bytes).
Result<SettingsContainer> split_settings_container(std::span<const uint8_t> file);

// The state of one decoding pass over `file` (the whole file's bytes).
struct SettingsReader {
    std::span<const uint8_t> file;
    size_t stream_end = 0;
    size_t position = kStreamStart;
    uint32_t depth = 0;
    std::vector<uint32_t> shared_table;
    size_t next_shared = 0;
    std::map<uint32_t, SettingsValue> shared_objects;
    // Position lists: the slot and reference lists are on or off together.
    bool record_shared = false;
    bool record_dict_entries = false;
    std::vector<SharedSlotPos> slot_positions;
    std::vector<ReferencePos> reference_positions;
    std::vector<DictEntryPos> dict_entry_positions;

    // A reader at the stream's first opcode with an empty shared-object map.
    static SettingsReader over(std::span<const uint8_t> file, SettingsContainer container);
};

// Decodes the value at the reader's position and leaves the position just past
// it. The first failure ends the pass with its text ("unexpected end", "nested
// too deep", "shared map too short", "unknown shared ref {slot}", "unknown
// opcode 0x{type} at {offset}").
Result<SettingsValue> read_value(SettingsReader& reader);

// A file's bytes as read from disk into a string, in the form the reader takes.
inline std::span<const uint8_t> settings_bytes(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The whole file's top-level value, read with every position list off; bytes
// after it and unused table entries are not looked at.
Result<SettingsValue> parse_client_settings_blob(std::span<const uint8_t> file);

}  // namespace vantrel::domain::game_settings
