/*
 * Walks a SettingsValue tree depth first and appends an opcode for each node, followed by a size
 * or payload where that opcode needs one. Lists, tuples and dicts call back into the same
 * recursive walk for their members, so nesting in the tree becomes nesting in the bytes. The walk
 * writes straight into the caller's buffer as it goes; the public entry point remembers the
 * starting length and cuts the buffer back if some node can't be written.
 */
#include "domain/game_settings/settings_encoder.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

namespace vantrel::domain::game_settings {

namespace {

constexpr uint8_t kLongSize = 0xFF;

// Lowest byte first: 0x0102 in 2 bytes is written as 02 01.
void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_size(std::vector<uint8_t>& out, size_t n) { encode_size(static_cast<uint32_t>(n), out); }

void put_bytes(std::vector<uint8_t>& out, uint8_t opcode, const std::string& bytes) {
    out.push_back(opcode);
    put_size(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Lets put_int try the widths from narrow to wide, so the first one that fits is the shortest.
template <class T>
bool fits(int64_t v) {
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

// -1, 0 and 1 have opcodes of their own and carry no payload. 200 is past int8_t, so it becomes 05
// C8 00, while -128 still fits as 06 80.
void put_int(std::vector<uint8_t>& out, int64_t v) {
    const auto bits = static_cast<uint64_t>(v);
    if (v == -1) out.push_back(0x07);
    else if (v == 0) out.push_back(0x08);
    else if (v == 1) out.push_back(0x09);
    else if (fits<int8_t>(v)) out.insert(out.end(), {0x06, static_cast<uint8_t>(bits)});
    else if (fits<int16_t>(v)) out.push_back(0x05), put_le(out, bits, 2);
    else if (fits<int32_t>(v)) out.push_back(0x04), put_le(out, bits, 4);
    else out.insert(out.end(), {0x2F, 0x08}), put_le(out, bits, 8);
}

// The one-character and 0x13 forms are read back a byte per character, so they are used for ASCII
// alone. Any byte from 0x80 up sends the whole text to 0x2E, which is read as UTF-8.
void put_text(std::vector<uint8_t>& out, const std::string& utf8) {
    const bool ascii = std::ranges::all_of(utf8, [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (utf8.empty()) out.push_back(0x0E);
    else if (ascii && utf8.size() == 1) out.insert(out.end(), {0x0F, static_cast<uint8_t>(utf8[0])});
    else put_bytes(out, ascii ? 0x13 : 0x2E, utf8);
}

// Declared ahead because put_items and encode call each other.
Status encode(const SettingsValue& v, std::vector<uint8_t>& out);

Status put_items(std::vector<uint8_t>& out, const std::vector<SettingsValue>& items) {
    for (const SettingsValue& item : items) TRY_VOID(encode(item, out));
    return ok();
}

Status encode(const SettingsValue& v, std::vector<uint8_t>& out) {
    switch (v.kind) {
        case SettingsKind::None: out.push_back(0x01); return ok();
        case SettingsKind::Bool: out.push_back(v.boolean ? 0x1F : 0x20); return ok();
        case SettingsKind::Int: put_int(out, v.integer); return ok();
        case SettingsKind::Float:
            if (v.real == 0) {   // -0.0 too: it reads back as 0.0, which compares equal
                out.push_back(0x0B);
            } else {
                out.push_back(0x0A);
                put_le(out, std::bit_cast<uint64_t>(v.real), 8);
            }
            return ok();
        case SettingsKind::Text: put_text(out, v.text); return ok();
        case SettingsKind::Bytes: put_bytes(out, 0x0D, v.text); return ok();
        case SettingsKind::List:
            // The opcodes for zero and one item imply the count, so no size field may follow them.
            if (v.items.size() <= 1) {
                out.push_back(v.items.empty() ? 0x26 : 0x27);
            } else {
                out.push_back(0x15);
                put_size(out, v.items.size());
            }
            return put_items(out, v.items);
        case SettingsKind::Tuple:
            if (v.items.size() <= 2) {
                // Indexed by the item count: empty, one item, two items.
                constexpr uint8_t kShort[] = {0x24, 0x25, 0x2C};
                out.push_back(kShort[v.items.size()]);
            } else {
                out.push_back(0x14);
                put_size(out, v.items.size());
            }
            return put_items(out, v.items);
        case SettingsKind::Dict:
            out.push_back(0x16);
            put_size(out, v.entries.size());
            for (const SettingsEntry& e : v.entries) {
                // The value goes before its key, the order in which the reader's dict takes them.
                TRY_VOID(encode(e.value, out));
                TRY_VOID(encode(e.key, out));
            }
            return ok();
        case SettingsKind::Instance: return fail(std::string(kCantWriteInstance));
        case SettingsKind::StringTableEntry: out.insert(out.end(), {0x11, v.string_index}); return ok();
    }
    return fail(std::string(kCantWriteInstance));
}

}  // namespace

// 255 already takes the long form.
void encode_size(uint32_t n, std::vector<uint8_t>& out) {
    // A first byte of 0xFF announces the long form, so 254 is written as FE but 255 as FF FF 00 00
    // 00.
    if (n < kLongSize) {
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(kLongSize);
        put_le(out, n, 4);
    }
}

Status encode_value(const SettingsValue& value, std::vector<uint8_t>& out) {
    const size_t before = out.size();
    Status done = encode(value, out);
    // Members ahead of a failing one are already in the buffer; cutting back to the old length
    // removes them and keeps what the caller had there.
    if (!done) out.resize(before);
    return done;
}

}  // namespace vantrel::domain::game_settings
