/*
 * Parses a text in one or two passes over the same bytes. When duplicates are refused, a first
 * pass with DuplicateCheck as the parser's handler looks only at member names; the second pass
 * builds the value. Both use the same depth limit, and each failure comes back as a result
 * carrying its message.
 */
#include "base/json_read.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parser.hpp>

#include <fmt/format.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel {

namespace json = boost::json;

namespace {

// Deep enough for any value the program stores, shallow enough that a hostile
// text cannot exhaust the stack.
constexpr std::size_t kMaxDepth = 64;

json::parse_options read_options() {
    json::parse_options o;
    o.max_depth = kMaxDepth;
    return o;
}

std::string position_text(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("line {} column {}", line, column);
}

// A parser pass that builds nothing and only remembers the member names of each
// open object, stopping at the first name seen twice. Names live on one stack
// whose strings keep their room, so a large book of small objects allocates
// almost nothing; an object with many members moves to a set.
struct DuplicateCheck {
    // As an unsigned size, -1 is the largest value, so the handler sets no limits of its own on
    // sizes.
    static constexpr std::size_t max_array_size = -1;
    static constexpr std::size_t max_object_size = -1;
    static constexpr std::size_t max_string_size = -1;
    static constexpr std::size_t max_key_size = -1;
    static constexpr std::size_t kScanned = 32;   // members compared one by one

    struct Open {
        std::size_t first = 0;   // into `names`
        // Null while the names are compared one by one; once set, it holds all of this object's
        // names.
        std::unique_ptr<std::set<std::string, std::less<>>> many;
    };
    std::vector<Open> objects;
    std::vector<std::string> names;
    // Entries from here on are spare strings kept for reuse, so this can be less than
    // names.size().
    std::size_t used = 0;   // of `names`
    std::string key;
    std::string duplicate;
    bool found = false;

    bool on_document_begin(json::error_code&) { return true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_array_begin(json::error_code&) { return true; }
    bool on_array_end(std::size_t, json::error_code&) { return true; }
    bool on_object_begin(json::error_code&) {
        objects.push_back(Open{used, nullptr});
        return true;
    }
    bool on_object_end(std::size_t, json::error_code&) {
        // Drops this object's names and leaves those of the enclosing objects, which lie below
        // them.
        used = objects.back().first;
        objects.pop_back();
        return true;
    }
    bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
    bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        // A name may arrive in pieces, for instance around an escape. They are joined here and
        // finished in on_key, so names are compared in decoded form.
        key.append(s.data(), s.size());
        return true;
    }
    bool fresh_name() {
        Open& open = objects.back();
        if (open.many) return open.many->insert(key).second;
        // Starts at this object's first name, so {"a":{"a":1}} passes: the inner object begins at
        // index 1 and never sees the outer name.
        for (std::size_t i = open.first; i < used; ++i)
            if (names[i] == key) return false;
        // The first 32 names go on the stack; the 33rd distinct one moves them all to a set.
        if (used - open.first < kScanned) {
            if (used == names.size()) names.emplace_back();
            names[used++].assign(key);
            return true;
        }
        open.many = std::make_unique<std::set<std::string, std::less<>>>(names.begin() + static_cast<std::ptrdiff_t>(open.first),
                                                                         names.begin() + static_cast<std::ptrdiff_t>(used));
        // The names now live in the set, so their places are free for objects nested in this one.
        used = open.first;
        return open.many->insert(key).second;
    }
    bool on_key(json::string_view s, std::size_t, json::error_code& ec) {
        key.append(s.data(), s.size());
        if (fresh_name()) {
            key.clear();
            return true;
        }
        duplicate = std::move(key);
        // A moved-from string has no guaranteed content, so it is emptied explicitly.
        key.clear();
        found = true;
        ec = json::error::extra_data;   // any error stops the parser; `found` tells why
        return false;
    }
    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(std::int64_t, json::string_view, json::error_code&) { return true; }
    bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return true; }
    bool on_double(double, json::string_view, json::error_code&) { return true; }
    bool on_bool(bool, json::error_code&) { return true; }
    bool on_null(json::error_code&) { return true; }
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }
};

}  // namespace

Result<json::value> parse_json(std::string_view text, JsonReadOptions opts) {
    if (opts.reject_duplicate_keys) {
        json::basic_parser<DuplicateCheck> check(read_options());
        json::error_code ec;
        // False means no more text follows, so a value cut short is an error. Text after a
        // complete value can go unread here; the building pass below refuses it.
        std::size_t used = check.write_some(false, text.data(), text.size(), ec);
        // Tested before `ec`, because a duplicate sets that too and would be reported with a
        // misleading syntax message.
        if (check.handler().found) {
            return fail(fmt::format("duplicate field `{}`", check.handler().duplicate));
        }
        if (ec) return fail(fmt::format("{} at {}", ec.message(), position_text(text, used)));
    }
    // Syntax errors arrive through `ec`; this turns exceptions, such as a failed allocation, into
    // a result as well.
    try {
        json::parser p(json::storage_ptr(), read_options());
        json::error_code ec;
        std::size_t used = p.write(text.data(), text.size(), ec);
        if (ec) return fail(fmt::format("{} at {}", ec.message(), position_text(text, used)));
        return p.release();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace vantrel
