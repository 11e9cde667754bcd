/*
 * Parses single lines of JSON into TypeLine, DogmaLine and PlanetLine without building a tree of
 * values. Each parse function goes through parse_line, which runs a Scanner over the text; record
 * matches member names against a table, and a reader for the field's kind takes the value from the
 * scanner's position. Every step returns false on failure, with the message stored in the scanner,
 * and parse_line turns that into a failed Result. The type and dogma readers mostly treat a value
 * of the wrong kind as absent, whereas the planet reader rejects the line.
 */
#include "core/sde/sde_lines.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <limits>

namespace vantrel::core {

namespace {

// Boost.JSON's default nesting limit, so that a line nests no deeper here than
// in the members read as whole values.
constexpr int kMaxDepth = 32;

// Only the spelling decides is_int: 5 is an integer, while 5.0 and 5e0 are not, as they have a
// fraction or an exponent.
struct Number {
    bool is_int = false;  // a whole number in the signed 64-bit range
    int64_t i = 0;
    double d = 0;         // the number as a double, also when is_int
};

// A scanner over one line of JSON text. It validates as strictly as the JSON
// grammar asks and hands typed values to the record readers; values nobody
// asks for are checked and skipped without being kept.
class Scanner {
public:
    // Keeps pointers into `text` without copying it, so the text must outlive the scanner.
    explicit Scanner(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    const std::string& error() const { return error_; }

    // Returns false so that a caller can report and leave in one statement.
    bool fail(std::string_view what) { return fail_at(p_, what); }
    bool fail_at(const char* at, std::string_view what) {
        // The first message stays, so a later failure cannot cover the original cause. Columns
        // count bytes from 1.
        if (error_.empty()) error_ = fmt::format("{} at column {}", what, at - begin_ + 1);
        return false;
    }
    // Where the next value starts (after white space), for errors about it.
    const char* mark() {
        ws();
        return p_;
    }
    // Where the name of the member being read starts.
    const char* key_mark() const { return key_at_; }

    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    // The next character after white space, or 0 at the end.
    char peek() {
        ws();
        return p_ < end_ ? *p_ : '\0';
    }
    bool at_end() {
        ws();
        return p_ == end_;
    }
    // A plus sign or a leading point is not allowed by JSON, so neither starts a number.
    static bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

    // Calls member(key) with the scanner at each member's value.
    template <class F>
    bool object(int depth, F&& member) {
        // skip_value recurses once per level, so this limit also bounds the stack. A record's own
        // object is depth 1; depth 33 is refused.
        if (depth > kMaxDepth) return fail("too deep");
        // The caller must already have seen the opening brace through peek, because it is stepped
        // over unchecked.
        ++p_;  // '{'
        if (peek() == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            // Also reached after a comma, which is how a trailing comma as in {"a":1,} is refused.
            if (peek() != '"') return fail("expected a member name");
            // Nested objects overwrite this, so key_mark is meaningful only before the member's
            // value is read.
            key_at_ = p_;
            std::string_view key;
            if (!read_key(key)) return false;
            if (peek() != ':') return fail("expected ':'");
            ++p_;
            ws();
            // `key` may point into key_buf_, which a later escaped name overwrites, so the
            // callback must finish with it before reading a nested value.
            if (!member(key)) return false;
            char c = peek();
            if (c != ',' && c != '}') return fail("expected ',' or '}'");
            ++p_;
            if (c == '}') return true;
        }
    }

    // Calls element() with the scanner at each element.
    template <class F>
    bool array(int depth, F&& element) {
        if (depth > kMaxDepth) return fail("too deep");
        ++p_;  // '['
        if (peek() == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            ws();
            // The callback must consume exactly one element. After a trailing comma it is called
            // at the closing bracket and has to fail there, as skip_value does with "expected a
            // value".
            if (!element()) return false;
            char c = peek();
            if (c != ',' && c != ']') return fail("expected ',' or ']'");
            ++p_;
            if (c == ']') return true;
        }
    }

    // Checks a value of any kind and discards it. `depth` is that of the enclosing container, so a
    // container found here opens at depth + 1.
    bool skip_value(int depth) {
        switch (peek()) {
            case '{': return object(depth + 1, [&](std::string_view) { return skip_value(depth + 1); });
            case '[': return array(depth + 1, [&] { return skip_value(depth + 1); });
            case '"': return skip_string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: {
                if (!starts_number(peek())) return fail("expected a value");
                Number n;
                return read_number(n);
            }
        }
    }

    // Compares just the word's length: for "truex" it succeeds after "true", and the enclosing
    // object or array then fails on the x.
    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return fail("expected a value");
        p_ += word.size();
        return true;
    }

    // Walks the JSON grammar before converting, because std::from_chars alone accepts spellings
    // that JSON forbids, such as "1." or leading zeros.
    bool read_number(Number& n) {
        const char* start = p_;
        bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("expected a digit");
        // After a leading zero no further digit is taken. For 012 the number ends at 0, and the
        // caller fails on the 1.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        bool whole = true;
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("expected a digit");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("expected a digit");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        // A whole number beyond 64 bits, such as 9223372036854775808, is no error: it falls
        // through and is kept as a double with is_int false.
        if (whole) {
            auto [ptr, ec] = std::from_chars(start, p_, n.i);
            if (ec == std::errc{} && ptr == p_) {
                n.is_int = true;
                n.d = static_cast<double>(n.i);
                return true;
            }
        }
        n.is_int = false;
        auto [ptr, ec] = std::from_chars(start, p_, n.d);
        if (ec == std::errc::result_out_of_range) {
            // Like Boost.JSON: too large is infinite, too small is zero.
            double inf = std::numeric_limits<double>::infinity();
            // std::from_chars leaves the value untouched when it is out of range and does not say
            // in which direction, so the digits have to be examined.
            n.d = magnitude_above_one(start, p_) ? (negative ? -inf : inf) : (negative ? -0.0 : 0.0);
        } else if (ec != std::errc{}) {
            return fail("bad number");
        }
        return true;
    }

    bool skip_string() { return scan_string(nullptr); }

    bool read_string(std::string& out) {
        out.clear();
        return scan_string(&out);
    }

    // A member name; plain names are viewed in place, escaped ones decoded.
    bool read_key(std::string_view& key) {
        const char* q = p_ + 1;
        while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
        if (q < end_ && *q == '"') {
            key = std::string_view(p_ + 1, static_cast<size_t>(q - p_ - 1));
            p_ = q + 1;
            return true;
        }
        // p_ has not moved yet, so the full reader starts again at the quote. Unterminated names
        // and control characters also arrive here and get their error from it.
        if (!read_string(key_buf_)) return false;
        key = key_buf_;
        return true;
    }

private:
    // Tells overflow from underflow for a number already known to be out of range, by estimating
    // its power of ten. 1e400 has one digit before the point: 1 + 400 = 401, so it is huge.
    // 0.0001e-400 has three zeros after the point: -400 - 3 = -403, so it is tiny.
    static bool magnitude_above_one(const char* p, const char* end) {
        if (p < end && *p == '-') ++p;
        long digits_before_point = 0;
        long zeros_after_point = 0;
        bool nonzero = false;
        while (p < end && *p >= '0' && *p <= '9') {
            // Leading zeros do not count, so 0.5 has no digits before the point.
            if (*p != '0' || nonzero) {
                nonzero = true;
                ++digits_before_point;
            }
            ++p;
        }
        if (p < end && *p == '.') {
            ++p;
            while (p < end && *p >= '0' && *p <= '9') {
                if (!nonzero && *p == '0') ++zeros_after_point;
                else nonzero = true;
                ++p;
            }
        }
        long exponent = 0;
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            bool neg = p < end && *p == '-';
            if (p < end && (*p == '-' || *p == '+')) ++p;
            // The cap keeps a very long exponent from overflowing the variable.
            for (; p < end && *p >= '0' && *p <= '9'; ++p)
                exponent = std::min(exponent * 10 + (*p - '0'), 100000L);
            if (neg) exponent = -exponent;
        }
        long magnitude = digits_before_point > 0 ? digits_before_point + exponent : exponent - zeros_after_point;
        return magnitude > 0;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool read_hex4(unsigned& cp) {
        if (end_ - p_ < 4) return fail("expected four hexadecimal digits");
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hex(p_[k]);
            if (h < 0) return fail("expected four hexadecimal digits");
            cp = cp * 16 + static_cast<unsigned>(h);
        }
        p_ += 4;
        return true;
    }

    // The line is valid UTF-8 already (the member reader checks it), so only
    // quotes, escapes and control characters need a look.
    bool scan_string(std::string* out) {
        ++p_;  // '"'
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            // Plain characters are appended in whole runs, not one by one.
            if (out) out->append(run, p_);
            if (p_ == end_) return fail("unterminated string");
            char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c != '\\') return fail("control character in a string");
            ++p_;
            if (p_ == end_) return fail("unterminated string");
            char e = *p_++;
            char plain = 0;
            switch (e) {
                case '"': plain = '"'; break;
                case '\\': plain = '\\'; break;
                case '/': plain = '/'; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!read_hex4(cp)) return false;
                    // A trailing surrogate is valid only directly after a leading one, and that
                    // case is consumed below.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("illegal trailing surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("illegal leading surrogate");
                        p_ += 2;
                        unsigned low;
                        if (!read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail("illegal trailing surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (out) append_utf8(*out, cp);
                    // Skips the push_back after the switch, which is meant for the one-character
                    // escapes.
                    continue;
                }
                default:
                    // Steps back so that the reported column is that of the unknown escape
                    // character.
                    --p_;
                    return fail("bad escape");
            }
            if (out) out->push_back(plain);
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    const char* key_at_ = nullptr;
    std::string error_;
    std::string key_buf_;
};

// The readers of the field kinds. Each is called with the scanner at the
// member's value and leaves it after the value.
bool read_integer(Scanner& s, int depth, std::optional<int64_t>& out) {
    out.reset();
    if (!Scanner::starts_number(s.peek())) return s.skip_value(depth);
    Number n;
    if (!s.read_number(n)) return false;
    if (n.is_int) out = n.i;
    return true;
}

// As read_integer, but takes any number, so 5, 5.0 and 1e3 all give a value.
bool read_number(Scanner& s, int depth, std::optional<double>& out) {
    out.reset();
    if (!Scanner::starts_number(s.peek())) return s.skip_value(depth);
    Number n;
    if (!s.read_number(n)) return false;
    out = n.d;
    return true;
}

// Only the literal true sets the flag. A 1 or the text "true" counts as false without failing the
// line.
bool read_flag(Scanner& s, int depth, bool& out) {
    out = false;
    if (s.peek() == 't') {
        out = true;
        return s.literal("true");
    }
    return s.skip_value(depth);
}

// The English text of a localized object; a repeated "en" counts as its last value.
bool read_english(Scanner& s, int depth, std::optional<std::string>& out) {
    out.reset();
    if (s.peek() != '{') return s.skip_value(depth);
    return s.object(depth + 1, [&](std::string_view key) {
        if (key != "en") return s.skip_value(depth + 1);
        // An "en" that is not text also discards an earlier one, so that the last occurrence
        // decides in this case as well.
        if (s.peek() != '"') {
            out.reset();
            return s.skip_value(depth + 1);
        }
        out.emplace();
        return s.read_string(*out);
    });
}

// Unlike read_number, a value that is neither a number nor null fails the whole line, with the
// field named in the error.
bool read_strict_number(Scanner& s, std::string_view name, std::optional<double>& out) {
    out.reset();
    char c = s.peek();
    if (c == 'n') return s.literal("null");
    if (!Scanner::starts_number(c)) return s.fail(fmt::format("`{}` must be a number or null", name));
    Number n;
    if (!s.read_number(n)) return false;
    out = n.d;
    return true;
}

bool read_strict_integer(Scanner& s, std::string_view name, int64_t& out) {
    // Remembered up front because read_number has already moved past the value when is_int shows
    // it to be unsuitable, as with 5.0.
    const char* at = s.mark();
    auto wrong = [&] { return s.fail_at(at, fmt::format("`{}` must be a whole number in the 64-bit range", name)); };
    if (!Scanner::starts_number(s.peek())) return wrong();
    Number n;
    if (!s.read_number(n)) return false;
    if (!n.is_int) return wrong();
    out = n.i;
    return true;
}

// A record object: finds each member among `names`, refuses a repeated one and
// hands known members to read(index); unknown members are skipped.
template <size_t N, class F>
bool record(Scanner& s, int depth, const std::array<std::string_view, N>& names, uint32_t& seen, F&& read) {
    return s.object(depth, [&](std::string_view key) {
        for (size_t i = 0; i < N; ++i) {
            if (names[i] != key) continue;
            if (seen & (1u << i)) return s.fail_at(s.key_mark(), fmt::format("duplicate field `{}`", key));
            seen |= 1u << i;
            return read(i);
        }
        return s.skip_value(depth);
    });
}

template <class Rec, class F>
Result<Rec> parse_line(std::string_view line, F&& body) {
    Scanner s(line);
    Rec rec;
    bool good = s.peek() == '{' ? body(s, rec) : s.fail("expected a JSON object");
    if (good && !s.at_end()) good = s.fail("trailing characters after the object");
    if (!good) return fail(s.error());
    return rec;
}

// Positions in these tables are the case numbers in the parse functions' switches, so a name and
// its case must move together.
constexpr std::array<std::string_view, 13> kTypeFields = {
    "_key", "name", "groupID", "published", "marketGroupID", "volume", "radius",
    "metaGroupID", "portionSize", "variationParentTypeID", "metaLevel", "mass", "capacity"};
constexpr std::array<std::string_view, 3> kDogmaFields = {"_key", "dogmaAttributes", "dogmaEffects"};
constexpr std::array<std::string_view, 2> kAttrFields = {"attributeID", "value"};
constexpr std::array<std::string_view, 2> kEffectFields = {"effectID", "isDefault"};
constexpr std::array<std::string_view, 4> kPlanetFields = {"_key", "solarSystemID", "typeID", "celestialIndex"};

// A list of records: an array whose elements are all objects.
template <class Elem, class F>
bool record_list(Scanner& s, int depth, std::string_view name, std::vector<Elem>& out, F&& element) {
    if (s.peek() != '[') return s.fail(fmt::format("`{}` must be an array", name));
    return s.array(depth + 1, [&] {
        if (s.peek() != '{') return s.fail(fmt::format("each element of `{}` must be an object", name));
        // The reference into the vector stays valid while the element is read, since nothing is
        // appended until `element` returns.
        Elem& e = out.emplace_back();
        return element(e, depth + 2);
    });
}

}  // namespace

// All fields are optional, and a value of the wrong kind usually reads as absent or false. The
// radius is the exception: it must be a number or null, or the line fails.
Result<TypeLine> parse_type_line(std::string_view line) {
    return parse_line<TypeLine>(line, [](Scanner& s, TypeLine& t) {
        uint32_t seen = 0;
        return record(s, 1, kTypeFields, seen, [&](size_t field) {
            switch (field) {
                case 0: return read_integer(s, 1, t.key);
                case 1: return read_english(s, 1, t.name);
                case 2: return read_integer(s, 1, t.group_id);
                case 3: return read_flag(s, 1, t.published);
                case 4: return read_integer(s, 1, t.market_group_id);
                case 5: return read_number(s, 1, t.volume);
                case 6: return read_strict_number(s, "radius", t.radius);
                case 7: return read_integer(s, 1, t.meta_group_id);
                case 8: return read_integer(s, 1, t.portion_size);
                case 9: return read_integer(s, 1, t.variation_parent_type_id);
                case 10: return read_integer(s, 1, t.meta_level);
                case 11: return read_number(s, 1, t.mass);
                default: return read_number(s, 1, t.capacity);
            }
        });
    });
}

// The two lists must be arrays of objects if present, but the ids and values inside them may be
// absent. File order is kept, which matters to lookups that take the first entry for an attribute.
Result<DogmaLine> parse_dogma_line(std::string_view line) {
    return parse_line<DogmaLine>(line, [](Scanner& s, DogmaLine& d) {
        uint32_t seen = 0;
        return record(s, 1, kDogmaFields, seen, [&](size_t field) {
            switch (field) {
                case 0: return read_integer(s, 1, d.key);
                case 1:
                    return record_list(s, 1, "dogmaAttributes", d.attributes, [&](DogmaAttr& a, int depth) {
                        // Fresh for each element, so duplicates are refused within one entry but
                        // not between entries.
                        uint32_t elem_seen = 0;
                        return record(s, depth, kAttrFields, elem_seen, [&](size_t f) {
                            return f == 0 ? read_integer(s, depth, a.attribute_id) : read_number(s, depth, a.value);
                        });
                    });
                default:
                    return record_list(s, 1, "dogmaEffects", d.effects, [&](DogmaEffect& e, int depth) {
                        uint32_t elem_seen = 0;
                        return record(s, depth, kEffectFields, elem_seen, [&](size_t f) {
                            return f == 0 ? read_integer(s, depth, e.effect_id) : read_flag(s, depth, e.is_default);
                        });
                    });
            }
        });
    });
}

Result<PlanetLine> parse_planet_line(std::string_view line) {
    // Declared outside the callback because the check for required fields needs it after parsing.
    uint32_t seen = 0;
    auto parsed = parse_line<PlanetLine>(line, [&](Scanner& s, PlanetLine& p) {
        return record(s, 1, kPlanetFields, seen, [&](size_t field) {
            switch (field) {
                case 0: return read_strict_integer(s, "_key", p.key);
                case 1: return read_strict_integer(s, "solarSystemID", p.solar_system_id);
                case 2: return read_strict_integer(s, "typeID", p.type_id);
                default: return read_strict_integer(s, "celestialIndex", p.celestial_index);
            }
        });
    });
    if (!parsed) return parsed;
    // The first three fields are required; celestialIndex may be missing and then keeps
    // PlanetLine's default. The check looks at presence alone, since the strict readers have
    // already refused unsuitable values.
    for (size_t i = 0; i < 3; ++i)
        if (!(seen & (1u << i))) return fail(fmt::format("missing field `{}`", kPlanetFields[i]));
    return parsed;
}

}  // namespace vantrel::core
