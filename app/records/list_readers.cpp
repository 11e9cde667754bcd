/*
 * Pulls values out of loosely formed input, dropping what doesn't fit and keeping the rest in
 * order. mail_ids_from_list cuts its text at the commas and leaves each piece to
 * parse_id_before_colon; the other two readers work alone.
 */
#include "app/records/list_readers.hpp"

#include "base/json_util.hpp"
#include "base/utf8.hpp"

namespace vantrel::app {

namespace {
constexpr std::string_view kKeyPrefix = "key:";
}

std::vector<std::pair<std::string, std::string>> preview_key_pairs(const FormPairs& pairs) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [field, value] : pairs) {
        if (!field.starts_with(kKeyPrefix)) continue;
        std::string_view key = trim_white_space(value);
        if (key.empty()) continue;
        out.emplace_back(field.substr(kKeyPrefix.size()), std::string(key));
    }
    return out;
}

std::optional<int64_t> parse_id_before_colon(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto id = parse_form_int(text.substr(0, colon));
    if (!id) return std::nullopt;
    return *id;
}

std::vector<int64_t> mail_ids_from_list(std::string_view text) {
    std::vector<int64_t> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // With no comma left, npos is passed as the length and substr takes the rest. "12:a,x,7:b"
        // gives the pieces "12:a", "x" and "7:b", so the result is 12 and 7.
        if (auto id = parse_id_before_colon(text.substr(start, comma == std::string_view::npos ? comma : comma - start)))
            out.push_back(*id);
        if (comma == std::string_view::npos) return out;
        // After a trailing comma, start equals the text's length; substr accepts that and gives an
        // empty piece, which adds nothing.
        start = comma + 1;
    }
}

std::vector<int64_t> jump_clone_location_ids(const boost::json::value& reply) {
    std::vector<int64_t> out;
    const boost::json::value* clones = json_member(reply, "jump_clones");
    if (!clones || !clones->is_array()) return out;
    for (const boost::json::value& clone : clones->get_array()) {
        const boost::json::value* id = json_member(clone, "location_id");
        if (!id) continue;
        if (auto v = json_opt_i64(*id)) out.push_back(*v);
    }
    return out;
}

}  // namespace vantrel::app
