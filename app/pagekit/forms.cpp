/*
 * Decodes query strings and request bodies into pairs, numbers or JSON, and turns bad bodies into
 * errors with an HTTP status. Each body reader checks the content type first (415) and only then
 * parses; broken JSON gives 400, and a hotkey document of the wrong shape gives 422. Form and
 * query text goes through parse_urlencoded, which splits the raw text before decode_escapes
 * decodes the pieces. read_json_body builds a tree, whereas read_hotkey_body lets the parser drive
 * a HotkeyHandler and takes the command from it afterwards.
 */
#include "app/pagekit/forms.hpp"
#include "base/ascii.hpp"

#include "base/utf8.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/stream_parser.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vantrel::app {
// The first pair with the name wins and its value is trimmed; query_map settles duplicates the
// other way and keeps the last. A missing name gives nullopt, which differs from an empty value.
std::optional<std::string> first_form_value(const FormPairs& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (n == name) return std::string(trim_white_space(v));
    return std::nullopt;
}

namespace {

namespace json = boost::json;

// -1 marks a character that is no hex digit; decode_escapes relies on it to leave such a % alone.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Goes over the text once and does not look at decoded bytes again, so "%2B" becomes a plus that
// stays a plus even where a raw plus means a space.
std::string decode_escapes(std::string_view s, bool plus_is_space) {
    std::string bytes;
    bytes.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+' && plus_is_space) {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
            i += 2;
        } else {
            // A % without two hex digits after it also ends up here, so "100%" and "%zz" pass
            // through unchanged.
            bytes.push_back(c);
        }
    }
    // UTF-8 is checked once all bytes are together, because one character may be spread over
    // several escapes, as in "%C3%A9".
    return utf8_lossy(bytes);
}

std::string form_decode(std::string_view s) { return decode_escapes(s, true); }

// Accepts tabs and printable ASCII; an empty text passes too.
bool is_header_text(std::string_view v) {
    for (unsigned char c : v)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    return true;
}

bool is_token_char(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}


// " at line L column C" of the character where a reader that took `pos` bytes stopped
// (one past the last character when it ran out of input); both count from 1.
std::string position_text(std::string_view body, size_t pos) {
    if (pos > body.size()) pos = body.size();
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < pos; ++i)
        if (body[i] == '\n') ++line, line_start = i + 1;
    return fmt::format(" at line {} column {}", line, pos - line_start + 1);
}

Error json_syntax_error(std::string_view body, size_t pos, std::string_view message) {
    return Error::http(fmt::format("{}: {}{}", kJsonSyntaxText, message, position_text(body, pos)), 400);
}

bool only_white_space(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Reads a HotkeyBody while the document streams past, so a repeated member
// is caught (a tree keeps only the last) and a type error stops the reader
// where it lies.
class HotkeyHandler {
public:
    // The parser requires these four limits from its handler. The largest size_t lifts them in
    // practice, which leaves the nesting depth from json_options as the bound.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    std::string command;
    bool have_command = false;
    std::string data_error;   // set when the document doesn't fit the record

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }

    bool on_object_begin(boost::system::error_code& ec) {
        // Checked before the depth goes up, so the object is judged by the place it stands in:
        // depth_ is 0 for the document itself and 1 for its direct members.
        if (!value_starts("map", ec)) return false;
        if (depth_ == 0) top_ = Top::Object;
        ++depth_;
        return true;
    }
    bool on_object_end(std::size_t, boost::system::error_code& ec) {
        --depth_;
        // Only the end of the outermost object can show that the command is missing; a nested one
        // closes to depth 1 or deeper.
        if (depth_ == 0 && top_ == Top::Object && !have_command) return refuse("missing field `command`", ec);
        return true;
    }
    bool on_array_begin(boost::system::error_code& ec) {
        if (!value_starts("sequence", ec)) return false;
        if (depth_ == 0) top_ = Top::Array;
        ++depth_;
        return true;
    }
    bool on_array_end(std::size_t n, boost::system::error_code& ec) {
        --depth_;
        // n is the number of elements. ["go"] is accepted, while [] and ["go", 1] are refused here
        // with lengths 0 and 2; value_starts lets the later elements through.
        if (depth_ == 0 && top_ == Top::Array && n != 1)
            return refuse(fmt::format("invalid length {}, expected struct HotkeyBody with 1 element", n), ec);
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t, boost::system::error_code&) {
        // A key may arrive in pieces, the last of them through on_key, so its text is gathered
        // until then. string_ does the same for values.
        key_.append(s.data(), s.size());
        return true;
    }
    bool on_key(json::string_view s, std::size_t, boost::system::error_code& ec) {
        key_.append(s.data(), s.size());
        // Depth 1 limits the match to the document's own members: the inner key of {"a":
        // {"command": 1}} is ignored.
        bool is_command = depth_ == 1 && top_ == Top::Object && key_ == "command";
        // Cleared whatever the outcome, or the next key would be appended to this one.
        key_.clear();
        if (is_command) {
            // A first `command` has set have_command by now, since one with a value other than a
            // string has already stopped the parser.
            if (have_command) return refuse("duplicate field `command`", ec);
            expect_command_ = true;
        }
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, boost::system::error_code&) {
        string_.append(s.data(), s.size());
        return true;
    }
    bool on_string(json::string_view s, std::size_t, boost::system::error_code& ec) {
        string_.append(s.data(), s.size());
        std::string text = std::move(string_);
        // A moved-from string has no guaranteed content, so it is emptied before the next value is
        // gathered.
        string_.clear();
        // The command has to be tested for first, as value_starts would refuse a string in its
        // place. Strings elsewhere inside the document are accepted and dropped.
        if (taking_command()) {
            command = std::move(text);
            have_command = true;
            expect_command_ = false;
            return true;
        }
        return value_starts(fmt::format("string \"{}\"", text), ec);
    }
    bool on_number_part(json::string_view, boost::system::error_code&) { return true; }
    bool on_int64(std::int64_t, json::string_view s, boost::system::error_code& ec) {
        return value_starts(fmt::format("integer `{}`", std::string_view(s.data(), s.size())), ec);
    }
    bool on_uint64(std::uint64_t, json::string_view s, boost::system::error_code& ec) {
        return value_starts(fmt::format("integer `{}`", std::string_view(s.data(), s.size())), ec);
    }
    bool on_double(double, json::string_view s, boost::system::error_code& ec) {
        return value_starts(fmt::format("floating point `{}`", std::string_view(s.data(), s.size())), ec);
    }
    bool on_bool(bool b, boost::system::error_code& ec) {
        return value_starts(b ? "boolean `true`" : "boolean `false`", ec);
    }
    bool on_null(boost::system::error_code& ec) { return value_starts("null", ec); }
    bool on_comment_part(json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(json::string_view, boost::system::error_code&) { return true; }

private:
    enum class Top { None, Object, Array };

    // The first element of a top-level array is the command, as is the value of `command`.
    bool taking_command() const {
        if (expect_command_) return true;
        return depth_ == 1 && top_ == Top::Array && !have_command && !array_first_seen_;
    }

    // A value other than the command's text begins: check where it stands.
    bool value_starts(std::string_view what, boost::system::error_code& ec) {
        // "map" and "sequence" are the exact words on_object_begin and on_array_begin pass; no
        // scalar event passes either, so a bare 5 or null as the whole document is refused.
        if (depth_ == 0 && what != "map" && what != "sequence")
            return refuse(fmt::format("invalid type: {}, expected struct HotkeyBody", what), ec);
        // on_string has already taken a proper command, so whatever gets here is of the wrong
        // type: {"command": 5} gives "command: invalid type: integer `5`, expected a string".
        if (expect_command_) return refuse(fmt::format("command: invalid type: {}, expected a string", what), ec);
        if (depth_ == 1 && top_ == Top::Array && !have_command && !array_first_seen_) {
            array_first_seen_ = true;
            return refuse(fmt::format("invalid type: {}, expected a string", what), ec);
        }
        return true;
    }

    // Returning false with ec set stops the parser where it stands. The code is only a signal;
    // read_hotkey_body tells this case from a syntax error by data_error.
    bool refuse(std::string text, boost::system::error_code& ec) {
        data_error = std::move(text);
        ec = json::error::exception;
        return false;
    }

    // How many objects and arrays are open at the moment.
    int depth_ = 0;
    Top top_ = Top::None;
    bool expect_command_ = false;
    bool array_first_seen_ = false;
    std::string key_;
    std::string string_;
};

json::parse_options json_options() {
    json::parse_options opt;
    // A document nested deeper than this fails as a syntax error in both JSON readers.
    opt.max_depth = kJsonDepthLimit;
    return opt;
}

}  // namespace

FormPairs parse_urlencoded(std::string_view text) {
    FormPairs pairs;
    size_t start = 0;
    // After a trailing & start equals the size; that round finds an empty piece and ends the loop.
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        std::string_view piece = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        // Empty pieces are skipped: "a=1&&b" gives a with "1" and b with an empty value.
        if (!piece.empty()) {
            // Only the first = separates, so "a=b=c" has the value "b=c". As the split is done on
            // raw text, an encoded %26 or %3D stays inside its name or value.
            size_t eq = piece.find('=');
            std::string_view name = piece.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
            pairs.emplace_back(form_decode(name), form_decode(value));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return pairs;
}

// Leaves a plus as it is, unlike form_value_decode, which reads it as a space.
std::string percent_decode(std::string_view text) { return decode_escapes(text, false); }

std::string form_value_decode(std::string_view text) { return decode_escapes(text, true); }

QueryMap query_map(std::optional<std::string_view> query) {
    QueryMap map;
    if (!query) return map;
    // A later pair overwrites an earlier one of the same name.
    for (auto& [name, value] : parse_urlencoded(*query)) map.insert_or_assign(std::move(name), std::move(value));
    return map;
}

namespace {

template <class T>
Result<T> parse_whole_number(std::string_view s) {
    if (s.empty()) return fail("cannot parse integer from empty string");
    constexpr bool is_signed = std::is_signed_v<T>;
    bool negative = false;
    // A lone sign would leave no digits to read and could pass as 0.
    if ((s[0] == '+' || s[0] == '-') && s.size() == 1) return fail("invalid digit found in string");
    if (s[0] == '+') {
        s.remove_prefix(1);
    } else if (is_signed && s[0] == '-') {
        // For an unsigned T the minus is not taken off, so "-5" fails in the loop as an invalid
        // digit.
        negative = true;
        s.remove_prefix(1);
    }
    T result = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return fail("invalid digit found in string");
        T d = static_cast<T>(c - '0');
        T mul;
        if (__builtin_mul_overflow(result, T(10), &mul))
            return fail(negative ? "number too small to fit in target type" : "number too large to fit in target type");
        // Negative numbers are built downwards by subtraction, so -9223372036854775808 can be
        // reached although its positive counterpart does not fit in int64_t.
        if (negative ? __builtin_sub_overflow(mul, d, &result) : __builtin_add_overflow(mul, d, &result))
            return fail(negative ? "number too small to fit in target type" : "number too large to fit in target type");
    }
    return result;
}

// Only a is lowered, so b must be given in lower case.
bool ieq(std::string_view a, std::string_view b) { return ascii_lower(a) == b; }

// Admits "5.", ".5" and "1e-3" and refuses ".", "1e" and the hexadecimal forms strtod would take.
// The caller has removed one sign, so a second one is refused too.
bool is_decimal_literal(std::string_view s) {
    size_t i = 0, n = s.size();
    auto digits = [&] {
        size_t from = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    size_t whole = digits();
    size_t frac = 0;
    if (i < n && s[i] == '.') {
        ++i;
        frac = digits();
    }
    if (whole + frac == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

}  // namespace

Result<int64_t> parse_form_int(std::string_view text) { return parse_whole_number<int64_t>(text); }

Result<uint64_t> parse_form_uint(std::string_view text) { return parse_whole_number<uint64_t>(text); }

Result<double> parse_form_decimal(std::string_view text) {
    if (text.empty()) return fail("cannot parse float from empty string");
    std::string_view body = text;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    double v;
    if (ieq(body, "inf") || ieq(body, "infinity")) {
        // Infinity and NaN are valid results, and "1e999" gives infinity as well, so a caller that
        // needs a finite number must test for it.
        v = HUGE_VAL;
    } else if (ieq(body, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else if (is_decimal_literal(body)) {
        // strtod rounds to nearest and gives infinity or zero past the ends, as wanted.
        std::string copy(body);
        // strtod reads up to a zero byte, which a string_view need not have; hence the copy.
        v = std::strtod(copy.c_str(), nullptr);
    } else {
        return fail("invalid float literal");
    }
    return negative ? -v : v;
}

bool is_form_content_type(std::optional<std::string_view> content_type) {
    // Compares only the start, and in lower case, so parameters such as "; charset=utf-8" after
    // the type do no harm.
    return content_type && is_header_text(*content_type) &&
           content_type->starts_with("application/x-www-form-urlencoded");
}

bool is_json_content_type(std::optional<std::string_view> content_type) {
    if (!content_type || !is_header_text(*content_type)) return false;
    // Parameters are cut off first: "application/problem+json; charset=utf-8" leaves
    // "application/problem+json", which the +json suffix admits.
    std::string_view essence = content_type->substr(0, content_type->find(';'));
    while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t')) essence.remove_suffix(1);
    size_t slash = essence.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == essence.size()) return false;
    for (char c : essence)
        if (c != '/' && !is_token_char(c)) return false;
    std::string type = ascii_lower(essence.substr(0, slash));
    std::string subtype = ascii_lower(essence.substr(slash + 1));
    // The loop above lets every slash through, so a second one is caught here.
    if (subtype.find('/') != std::string::npos) return false;
    return type == "application" && (subtype == "json" || subtype.ends_with("+json"));
}

// Status 413 sets an oversized body apart from other failures to read it, which get 400 from
// body_unreadable.
Error body_too_large() { return Error::http(std::string(kBodyBufferText) + ": length limit exceeded", 413); }

Error body_unreadable(std::string_view transport_error) {
    return Error::http(fmt::format("{}: {}", kBodyBufferText, transport_error), 400);
}

Result<FormPairs> read_form_pairs(std::optional<std::string_view> content_type, std::string_view body) {
    if (!is_form_content_type(content_type)) return fail_http(std::string(kFormContentTypeText), 415);
    return parse_urlencoded(body);
}

Result<boost::json::value> read_json_body(std::optional<std::string_view> content_type, std::string_view body) {
    if (!is_json_content_type(content_type)) return fail_http(std::string(kJsonContentTypeText), 415);
    try {
        json::stream_parser parser({}, json_options());
        boost::system::error_code ec;
        size_t used = parser.write(body.data(), body.size(), ec);
        if (ec) return std::unexpected(json_syntax_error(body, used, ec.message()));
        // write reports a bad character where it lies; a document that merely ends too early shows
        // up only in finish, so its position is the end of the body.
        parser.finish(ec);
        if (ec) return std::unexpected(json_syntax_error(body, body.size(), ec.message()));
        return parser.release();
    } catch (const std::exception& e) {
        // Only running out of memory gets here; refuse the body rather than the process.
        return std::unexpected(json_syntax_error(body, 0, e.what()));
    }
}

Result<HotkeyBody> read_hotkey_body(std::optional<std::string_view> content_type, std::string_view body) {
    if (!is_json_content_type(content_type)) return fail_http(std::string(kJsonContentTypeText), 415);
    try {
        json::basic_parser<HotkeyHandler> parser(json_options());
        boost::system::error_code ec;
        // false says that no more input follows, so an unfinished document fails in this call.
        // write_some does not refuse text after the document, which is why the rest is checked
        // below.
        size_t used = parser.write_some(false, body.data(), body.size(), ec);
        HotkeyHandler& h = parser.handler();
        // Has to come before the test of ec, because refuse sets both and a data error would
        // otherwise be reported as a syntax error with 400.
        if (!h.data_error.empty())
            return fail_http(fmt::format("{}: {}{}", kJsonDataText, h.data_error, position_text(body, used)), 422);
        if (ec) return std::unexpected(json_syntax_error(body, used, ec.message()));
        // White space may follow the document; anything else is reported at the byte where reading
        // stopped.
        if (!only_white_space(body.substr(used)))
            return std::unexpected(json_syntax_error(body, used, json::make_error_code(json::error::extra_data).message()));
        return HotkeyBody{std::move(h.command)};
    } catch (const std::exception& e) {
        return std::unexpected(json_syntax_error(body, 0, e.what()));
    }
}

}  // namespace vantrel::app
