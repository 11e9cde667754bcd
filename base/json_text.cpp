/*
 * Writes Boost.JSON values as text with a fixed layout for numbers, escapes and indentation.
 * Writer walks the value recursively, passing the depth down for the indentation and appending to
 * a single string. Numbers and strings go through append_double and append_quoted, which also
 * serve json_double_text and json_quote, so a value reads the same alone as inside a document.
 */
#include "base/json_text.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vantrel {

namespace json = boost::json;

namespace {

// Stored texts are compared byte for byte, so the layout of a number must not
// depend on the locale or on printf's choices. The shortest digits come from
// std::to_chars; where they go follows the classic rule that readers of these
// files (and their diffs) know: plain decimals for exponents from -4 up to 15,
// exponent form outside, written "1e+16" / "1e-07" with at least two digits.
constexpr int kLowestPlainExponent = -4;
constexpr int kFirstExponentForm = 16;

// Splits the shortest scientific form into digits and exponent, then places the point itself.
// 1234.5 arrives as "1.2345e+03": digits "12345", exponent 3, so the point goes after four digits.
void append_double(std::string& out, double d) {
    // JSON has no form for infinities or NaN.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The longest shortest-form double takes 24 characters, so the conversion cannot run out of
    // room and its error code needs no test.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));

    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    size_t e_pos = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_pos);
    int exponent = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());

    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    if (negative) out += '-';
    if (exponent >= kLowestPlainExponent && exponent < kFirstExponentForm) {
        int point = exponent + 1;   // digits before the decimal point
        // 0.00012 has exponent -4, so point is -3: "0." is followed by three zeros and then "12".
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<size_t>(-point), '0');
            out += digits;
        } else if (static_cast<size_t>(point) >= digits.size()) {
            // 1500 has digits "15" and point 4, so two zeros are added. The ".0" keeps the number
            // a double when it is read back; zero becomes "0.0".
            out += digits;
            out.append(static_cast<size_t>(point) - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<size_t>(point));
            out += '.';
            out.append(digits, static_cast<size_t>(point));
        }
        return;
    }
    // A single digit gets no point, as in "1e+16"; 1.5e-7 becomes "1.5e-07".
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    int mag = std::abs(exponent);
    if (mag < 10) out += '0';
    out += std::to_string(mag);
}

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // With a signed char, UTF-8 bytes from 0x80 up would be negative and fall into the
        // control-character branch below.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Keeps a reference to the output string, which must outlive the writer.
class Writer {
public:
    Writer(std::string& out, JsonTextOptions opts) : out_(out), opts_(opts) {}

    void value(const json::value& v, int depth) {
        switch (v.kind()) {
            case json::kind::null: out_ += "null"; break;
            case json::kind::bool_: out_ += v.get_bool() ? "true" : "false"; break;
            case json::kind::int64: out_ += std::to_string(v.get_int64()); break;
            case json::kind::uint64: out_ += std::to_string(v.get_uint64()); break;
            case json::kind::double_: append_double(out_, v.get_double()); break;
            case json::kind::string: append_quoted(out_, v.get_string()); break;
            case json::kind::array: array(v.get_array(), depth); break;
            case json::kind::object: object(v.get_object(), depth); break;
        }
    }

private:
    void newline(int depth) {
        // Compact text has no line breaks, so array and object can call this unconditionally.
        if (!opts_.pretty) return;
        out_ += '\n';
        out_.append(static_cast<size_t>(depth) * 2, ' ');
    }

    void array(const json::array& a, int depth) {
        // An empty array stays "[]" in pretty text too, instead of having its brackets on separate
        // lines.
        if (a.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& item : a) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            value(item, depth + 1);
        }
        // Back at the container's own depth, so the closing bracket lines up with the line that
        // opened it.
        newline(depth);
        out_ += ']';
    }

    void object(const json::object& o, int depth) {
        if (o.empty()) {
            out_ += "{}";
            return;
        }
        // Sorting pointers leaves the caller's object in its own order and copies no values;
        // without sort_keys the members are written in the object's order.
        std::vector<const json::key_value_pair*> members;
        members.reserve(o.size());
        for (const auto& kv : o) members.push_back(&kv);
        if (opts_.sort_keys) {
            // string_view compares through char_traits<char>, which orders as unsigned bytes.
            std::stable_sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
        }
        out_ += '{';
        bool first = true;
        for (const auto* kv : members) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            append_quoted(out_, kv->key());
            out_ += opts_.pretty ? ": " : ":";
            value(kv->value(), depth + 1);
        }
        newline(depth);
        out_ += '}';
    }

    std::string& out_;
    JsonTextOptions opts_;
};

}  // namespace

std::string json_text(const json::value& v, JsonTextOptions opts) {
    std::string out;
    Writer(out, opts).value(v, 0);
    return out;
}

std::string json_double_text(double d) {
    std::string out;
    append_double(out, d);
    return out;
}

std::string json_quote(std::string_view s) {
    std::string out;
    append_quoted(out, s);
    return out;
}

}  // namespace vantrel
