/*
 * Builds and compares the value trees that hold decoded settings. The factories start from a
 * default value, set its kind and fill the one field that this kind uses, so a reader has to look
 * at the kind before picking a field. Comparison walks two trees in step, with values_equal and
 * items_equal calling each other down to the leaves. Children are held by value, so a tree has no
 * shared nodes and copying its root copies everything below.
 */
#include "domain/game_settings/settings_value.hpp"

#include <utility>

namespace vantrel::domain::game_settings {

namespace {

// Fields the kind does not use keep their defaults; values_equal never looks at them.
SettingsValue of_kind(SettingsKind kind) {
    SettingsValue v;
    v.kind = kind;
    return v;
}

SettingsValue with_items(SettingsKind kind, std::vector<SettingsValue> items) {
    SettingsValue v = of_kind(kind);
    v.items = std::move(items);
    return v;
}

// The length check comes first because the loop indexes b with a's positions. Order matters: (1,
// 2) and (2, 1) differ.
bool items_equal(const std::vector<SettingsValue>& a, const std::vector<SettingsValue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!values_equal(a[i], b[i])) return false;
    return true;
}

}  // namespace

SettingsValue SettingsValue::none() { return of_kind(SettingsKind::None); }

SettingsValue SettingsValue::of_bool(bool b) {
    SettingsValue v = of_kind(SettingsKind::Bool);
    v.boolean = b;
    return v;
}

SettingsValue SettingsValue::of_int(int64_t i) {
    SettingsValue v = of_kind(SettingsKind::Int);
    v.integer = i;
    return v;
}

SettingsValue SettingsValue::of_float(double d) {
    SettingsValue v = of_kind(SettingsKind::Float);
    v.real = d;
    return v;
}

SettingsValue SettingsValue::of_text(std::string utf8) {
    SettingsValue v = of_kind(SettingsKind::Text);
    v.text = std::move(utf8);
    return v;
}

// Shares the text field with of_text, so the kind alone tells the two apart: the bytes "ab" and
// the text "ab" are not equal.
SettingsValue SettingsValue::of_bytes(std::string bytes) {
    SettingsValue v = of_kind(SettingsKind::Bytes);
    v.text = std::move(bytes);
    return v;
}

SettingsValue SettingsValue::list(std::vector<SettingsValue> items) { return with_items(SettingsKind::List, std::move(items)); }
SettingsValue SettingsValue::tuple(std::vector<SettingsValue> items) { return with_items(SettingsKind::Tuple, std::move(items)); }
SettingsValue SettingsValue::instance(std::vector<SettingsValue> items) {
    return with_items(SettingsKind::Instance, std::move(items));
}

SettingsValue SettingsValue::dict(std::vector<SettingsEntry> entries) {
    SettingsValue v = of_kind(SettingsKind::Dict);
    v.entries = std::move(entries);
    return v;
}

SettingsValue SettingsValue::string_entry(uint8_t index) {
    SettingsValue v = of_kind(SettingsKind::StringTableEntry);
    v.string_index = index;
    return v;
}

// Kinds have to match before any content is compared, so the integer 1 and the float 1.0 differ,
// as do an empty list and an empty tuple. Recursion goes as deep as the tree does.
bool values_equal(const SettingsValue& a, const SettingsValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case SettingsKind::None: return true;
        case SettingsKind::Bool: return a.boolean == b.boolean;
        case SettingsKind::Int: return a.integer == b.integer;
        case SettingsKind::Float: return a.real == b.real;
        case SettingsKind::Text:
        case SettingsKind::Bytes: return a.text == b.text;
        case SettingsKind::List:
        case SettingsKind::Tuple:
        case SettingsKind::Instance: return items_equal(a.items, b.items);
        case SettingsKind::Dict:
            // Entries are paired by position, not looked up by key: {a: 1, b: 2} and {b: 2, a: 1}
            // are unequal.
            if (a.entries.size() != b.entries.size()) return false;
            for (size_t i = 0; i < a.entries.size(); ++i)
                if (!values_equal(a.entries[i].key, b.entries[i].key) ||
                    !values_equal(a.entries[i].value, b.entries[i].value))
                    return false;
            return true;
        case SettingsKind::StringTableEntry: return a.string_index == b.string_index;
    }
    // Reached only when kind holds a number outside the enumeration, since every named kind
    // returns above.
    return false;
}

SettingsValue clone_value(const SettingsValue& value) { return value; }

}  // namespace vantrel::domain::game_settings
