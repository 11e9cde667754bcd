// The decoded content of a game client settings file: a tree of values of the
// game's own kinds (none, booleans, integers, floats, texts, byte strings,
// lists, tuples, dictionaries with keys of any kind, object records and
// string-table indexes), each value owning its children. Also equality and deep
// copy. The settings reader builds these trees; the lookups, the window layouts,
// the Local and scan watches and the overview presets read or build them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::domain::game_settings {

enum class SettingsKind : uint8_t { None, Bool, Int, Float, Text, Bytes, List, Tuple, Dict, Instance, StringTableEntry };

struct SettingsEntry;

struct SettingsValue {
    SettingsKind kind = SettingsKind::None;
    bool boolean = false;                // Bool
    int64_t integer = 0;                 // Int
    double real = 0;                     // Float
    uint8_t string_index = 0;            // StringTableEntry: kept, never resolved
    std::string text;                    // Text (UTF-8) and Bytes (as stored)
    std::vector<SettingsValue> items;    // List, Tuple and Instance
    std::vector<SettingsEntry> entries;  // Dict, in file order; duplicate keys kept

    static SettingsValue none();
    static SettingsValue of_bool(bool b);
    static SettingsValue of_int(int64_t i);
    static SettingsValue of_float(double d);
    static SettingsValue of_text(std::string utf8);
    static SettingsValue of_bytes(std::string bytes);
    static SettingsValue list(std::vector<SettingsValue> items);
    static SettingsValue tuple(std::vector<SettingsValue> items);
    static SettingsValue instance(std::vector<SettingsValue> items);
    static SettingsValue dict(std::vector<SettingsEntry> entries);
    static SettingsValue string_entry(uint8_t index);

    bool is(SettingsKind k) const { return kind == k; }
};

struct SettingsEntry {
    SettingsValue key;
    SettingsValue value;
};

// Same kind and same content: floats compare as numbers (a NaN equals nothing,
// itself included), texts and bytes byte for byte, containers item by item
// (dictionaries entry by entry, keys and values) with equal lengths.
bool values_equal(const SettingsValue& a, const SettingsValue& b);

// A deep copy.
SettingsValue clone_value(const SettingsValue& value);

}  // namespace vantrel::domain::game_settings
