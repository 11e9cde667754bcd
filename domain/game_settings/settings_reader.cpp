/*
 * Decodes a settings file held in memory into a SettingsValue tree. The container is split first
 * into the value stream and the table of shared slot numbers at the file's end; then a recursive
 * pass reads one value, with its nested values, from the stream. Position, depth, shared objects
 * and the optional position records live in the SettingsReader, so a caller sets the recording
 * flags before reading and collects the records from it afterwards. An error ends the pass at once
 * and leaves that state where it stopped.
 */
#include "domain/game_settings/settings_reader.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

namespace vantrel::domain::game_settings {

namespace {

constexpr uint8_t kMarker = 0x7E;
// The flag sits beside the type bits of an opcode: 0x53 is type 0x13 with the object marked as
// shared.
constexpr uint8_t kSharedFlag = 0x40;
constexpr uint8_t kTypeMask = 0x3F;
constexpr uint8_t kRunEnd = 0x2D;
constexpr uint8_t kLongSize = 0xFF;

constexpr std::string_view kUnexpectedEnd = "unexpected end";

uint64_t read_le(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

// The n bytes as a little-endian two's-complement number.
int64_t signed_le(const uint8_t* p, size_t n) {
    uint64_t v = read_le(p, n);
    // Copies the sign bit into the unused high bytes: the single byte FE becomes
    // 0xFFFFFFFFFFFFFFFE, which is -2. Needs n of at least 1 for p[n - 1], and n below 8 because
    // shifting by 64 bits is undefined.
    if (n < 8 && (p[n - 1] & 0x80)) v |= ~uint64_t{0} << (8 * n);
    return static_cast<int64_t>(v);
}

// Each Latin-1 byte is its own code point, so E9 becomes the two UTF-8 bytes C3 A9 and the result
// can be longer than the input.
void append_latin1(std::string& out, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) append_utf8(out, b);
}

// UTF-16LE code units; an unpaired surrogate becomes U+FFFD.
std::string utf16_text(const uint8_t* p, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        const char32_t u = static_cast<char32_t>(read_le(p + 2 * i, 2));
        // A high unit counts as half of a pair only when a low unit follows: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600. Otherwise it is replaced on its own and the next
        // unit is still read separately.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = static_cast<char32_t>(read_le(p + 2 * (i + 1), 2));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
    }
    return out;
}

// One recursive descent over the reader's stream. It keeps no state besides the reference to the
// reader, and the bytes are reached through bounds checks against stream_end, so the slot table
// behind the stream is never read as values.
class Pass {
public:
    explicit Pass(SettingsReader& r) : r_(r) {}

    Result<SettingsValue> value() {
        // Bounds the recursion, so deeply nested input ends in an error instead of exhausting the
        // stack.
        if (++r_.depth > kMaxSettingsDepth) return fail("nested too deep");
        if (r_.position >= r_.stream_end) return fail(std::string(kUnexpectedEnd));
        const size_t opcode_offset = r_.position;
        const uint8_t opcode = r_.file[r_.position++];
        std::optional<uint32_t> slot;
        if (opcode & kSharedFlag) {
            // Table entries are handed out in the order flagged opcodes appear. The slot is taken
            // before the payload is read, so an outer shared object gets its entry ahead of the
            // shared objects nested inside it.
            if (r_.next_shared >= r_.shared_table.size()) return fail("shared map too short");
            slot = r_.shared_table[r_.next_shared++];
            if (r_.record_shared) r_.slot_positions.push_back({opcode_offset, *slot});
        }
        SettingsValue v = TRY(payload(static_cast<uint8_t>(opcode & kTypeMask), opcode_offset));
        // Stored only once the whole value is read: a reference from inside it to
        // its own slot finds nothing, every reference after it finds it.
        if (slot) r_.shared_objects[*slot] = clone_value(v);
        // Lowered again once the value is complete, so siblings don't add up and only true nesting
        // counts.
        --r_.depth;
        return v;
    }

private:
    size_t left() const { return r_.stream_end - r_.position; }

    // Compares n with the bytes left rather than adding it to the position, which can't overflow.
    // On failure the position doesn't move; on success the pointer refers to the file buffer
    // itself, not a copy.
    Result<const uint8_t*> take(uint64_t n) {
        if (n > left()) return fail(std::string(kUnexpectedEnd));
        const uint8_t* p = r_.file.data() + r_.position;
        r_.position += static_cast<size_t>(n);
        return p;
    }

    // A first byte below 0xFF is the size itself; 0xFF means that four more bytes hold it.
    Result<uint32_t> size() {
        const uint8_t b = *TRY(take(1));
        if (b != kLongSize) return uint32_t{b};
        return static_cast<uint32_t>(read_le(TRY(take(4)), 4));
    }

    Result<std::string> latin1(uint64_t n) {
        const uint8_t* p = TRY(take(n));
        std::string out;
        append_latin1(out, {p, static_cast<size_t>(n)});
        return out;
    }

    Result<std::vector<SettingsValue>> values(uint64_t n) {
        std::vector<SettingsValue> items;
        // A count larger than the bytes left can't be honest: reserve no more than they allow.
        items.reserve(static_cast<size_t>(std::min<uint64_t>(n, left())));
        for (uint64_t i = 0; i < n; ++i) items.push_back(TRY(value()));
        return items;
    }

    // Each entry is stored value first, then key. The value therefore fills the bytes from
    // value_offset up to key_offset, the span that settings_patch.cpp replaces. A record is added
    // after its entry has been read, so entries nested in the value are recorded before the one
    // that holds them.
    Result<SettingsValue> dict(uint64_t n) {
        std::vector<SettingsEntry> entries;
        entries.reserve(static_cast<size_t>(std::min<uint64_t>(n, left())));
        for (uint64_t i = 0; i < n; ++i) {
            const size_t value_offset = r_.position;
            SettingsValue val = TRY(value());
            const size_t key_offset = r_.position;
            SettingsValue key = TRY(value());
            // The key's text is copied here, before the key is moved into the entry below.
            if (r_.record_dict_entries && key.is(SettingsKind::Text))
                r_.dict_entry_positions.push_back({key.text, value_offset, key_offset});
            entries.push_back({std::move(key), std::move(val)});
        }
        return SettingsValue::dict(std::move(entries));
    }

    // Values up to a terminator byte, which is consumed.
    Status run(std::vector<SettingsValue>& items) {
        for (;;) {
            if (r_.position >= r_.stream_end) return fail(std::string(kUnexpectedEnd));
            // Looks at the raw byte before any value is read, so the terminator is neither decoded
            // as a value nor counted as one.
            if (r_.file[r_.position] == kRunEnd) {
                ++r_.position;
                return ok();
            }
            items.push_back(TRY(value()));
        }
    }

    Result<SettingsValue> payload(uint8_t type, size_t opcode_offset) {
        using V = SettingsValue;
        switch (type) {
            case 0x01: return V::none();
            case 0x02:
            case 0x13: return V::of_text(TRY(latin1(TRY(size()))));
            case 0x03: return V::of_int(signed_le(TRY(take(8)), 8));
            case 0x04: return V::of_int(signed_le(TRY(take(4)), 4));
            case 0x05: return V::of_int(signed_le(TRY(take(2)), 2));
            case 0x06: return V::of_int(signed_le(TRY(take(1)), 1));
            case 0x07: return V::of_int(-1);
            case 0x08: return V::of_int(0);
            case 0x09: return V::of_int(1);
            case 0x0A: return V::of_float(std::bit_cast<double>(read_le(TRY(take(8)), 8)));
            case 0x0B: return V::of_float(0.0);
            case 0x0D: {
                const uint32_t n = TRY(size());
                const uint8_t* p = TRY(take(n));
                return V::of_bytes(std::string(reinterpret_cast<const char*>(p), n));
            }
            case 0x0E:
            case 0x28: return V::of_text({});
            case 0x0F: return V::of_text(TRY(latin1(1)));
            // The length here is one plain byte without a long form, so 0xFF means 255 characters.
            case 0x10: return V::of_text(TRY(latin1(*TRY(take(1)))));
            case 0x11: return V::string_entry(*TRY(take(1)));
            case 0x12: {
                const uint32_t n = TRY(size());
                // The size counts 16-bit units; it is widened to 64 bits before doubling so that a
                // large count can't wrap past the check in take.
                return V::of_text(utf16_text(TRY(take(uint64_t{n} * 2)), n));
            }
            case 0x14: return V::tuple(TRY(values(TRY(size()))));
            case 0x15: return V::list(TRY(values(TRY(size()))));
            case 0x16: return dict(TRY(size()));
            case 0x17: return V::instance(TRY(values(2)));
            case 0x1B: {
                const uint32_t s = TRY(size());
                // Recorded once the slot number is read, so the two offsets enclose the whole
                // reference, from its opcode to the end of its size field.
                if (r_.record_shared) r_.reference_positions.push_back({opcode_offset, r_.position, s});
                const auto it = r_.shared_objects.find(s);
                if (it == r_.shared_objects.end()) return fail(fmt::format("unknown shared ref {}", s));
                // Each reference gets its own copy, so the tree has no sharing and changing one
                // place leaves the others alone.
                return clone_value(it->second);
            }
            case 0x1F: return V::of_bool(true);
            case 0x20: return V::of_bool(false);
            case 0x22:
            case 0x23: {
                // One leading value and then two terminated runs, put in a single list; where the
                // first run ended isn't kept.
                std::vector<SettingsValue> items;
                items.push_back(TRY(value()));
                TRY_VOID(run(items));
                TRY_VOID(run(items));
                return V::instance(std::move(items));
            }
            case 0x24: return V::tuple({});
            case 0x25: return V::tuple(TRY(values(1)));
            case 0x26: return V::list({});
            case 0x27: return V::list(TRY(values(1)));
            case 0x29: return V::of_text(utf16_text(TRY(take(2)), 1));
            case 0x2C: return V::tuple(TRY(values(2)));
            case 0x2E: {
                const uint32_t n = TRY(size());
                const uint8_t* p = TRY(take(n));
                return V::of_text(utf8_lossy(std::string_view(reinterpret_cast<const char*>(p), n)));
            }
            case 0x2F: {
                const uint32_t n = TRY(size());
                const uint8_t* p = TRY(take(n));
                // The bytes are already consumed, so the stream stays aligned. The check keeps
                // signed_le within the 1 to 8 bytes it can handle.
                if (n == 0 || n > 8) return V::of_int(0);
                return V::of_int(signed_le(p, n));
            }
            default: return fail(fmt::format("unknown opcode 0x{:02x} at {}", type, opcode_offset));
        }
    }

    SettingsReader& r_;
};

}  // namespace

Result<SettingsContainer> split_settings_container(std::span<const uint8_t> file) {
    if (file.size() <= 4 || file[0] != kMarker) return fail("not an EVE settings file");
    const uint64_t count = read_le(file.data() + 1, 4);
    // The table must fit behind the header. The product is computed in 64 bits, so a huge count is
    // refused here before it can wrap or cause a large reservation.
    if (4 * count > file.size() - kStreamStart) return fail("bad shared count");
    SettingsContainer c;
    // The table takes the last 4 * count bytes: a 20-byte file with 2 shared objects has its
    // stream end at offset 12.
    c.stream_end = file.size() - static_cast<size_t>(4 * count);
    c.shared_table.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        c.shared_table.push_back(static_cast<uint32_t>(read_le(file.data() + c.stream_end + 4 * i, 4)));
    return c;
}

// The reader keeps a view of the file, not a copy, so the buffer must outlive it, and the
// container must come from that same file.
SettingsReader SettingsReader::over(std::span<const uint8_t> file, SettingsContainer container) {
    SettingsReader r;
    r.file = file;
    r.stream_end = container.stream_end;
    r.shared_table = std::move(container.shared_table);
    return r;
}

// Reads a single value and doesn't check whether the stream ends there; the reader's position
// shows how far it got.
Result<SettingsValue> read_value(SettingsReader& reader) { return Pass(reader).value(); }

Result<SettingsValue> parse_client_settings_blob(std::span<const uint8_t> file) {
    SettingsReader reader = SettingsReader::over(file, TRY(split_settings_container(file)));
    return read_value(reader);
}

}  // namespace vantrel::domain::game_settings
