/*
 * Splits a request target into path and query, looks up headers and path parameters, and builds
 * responses with their content type. Lookups hand out views into strings held by the Headers or
 * Request, so a view lasts only until that object is changed or destroyed. Headers is a plain list
 * searched from the front, so get answers with the first field of a name.
 */
#include "app/server/http.hpp"

#include <algorithm>
#include <charconv>

namespace vantrel::app {

// Empty text passes; CR, LF, 127 and bytes from 128 up fail.
bool is_visible_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u >= 32 && u <= 126) || u == '\t';
    });
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
    for (const auto& [n, v] : fields_)
        if (ascii_iequals(n, name)) return std::string_view(v);
    return std::nullopt;
}

std::size_t Headers::count(std::string_view name) const {
    return static_cast<std::size_t>(
        std::count_if(fields_.begin(), fields_.end(), [&](const Field& f) { return ascii_iequals(f.first, name); }));
}

void Headers::set(std::string_view name, std::string_view value) {
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return ascii_iequals(f.first, name); });
    if (it == fields_.end()) {
        fields_.emplace_back(std::string(name), std::string(value));
        return;
    }
    // The first field keeps its place in the order and later duplicates go, so count is 1
    // afterwards.
    it->second.assign(value);
    fields_.erase(std::remove_if(std::next(it), fields_.end(), [&](const Field& f) { return ascii_iequals(f.first, name); }),
                  fields_.end());
}

void Headers::add(std::string_view name, std::string_view value) {
    fields_.emplace_back(std::string(name), std::string(value));
}

void Headers::remove(std::string_view name) {
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const Field& f) { return ascii_iequals(f.first, name); }),
                  fields_.end());
}

Request Request::make(std::string method, std::string target) {
    Request r;
    r.method = std::move(method);
    r.target = std::move(target);
    // "/a?b?c" gives path "/a" and query "b?c"; "/a?" gives an empty query, while "/a" leaves
    // query unset.
    auto q = r.target.find('?');
    if (q == std::string::npos) {
        r.path = r.target;
    } else {
        r.path = r.target.substr(0, q);
        r.query = r.target.substr(q + 1);
    }
    return r;
}

std::optional<std::string_view> Request::param(std::string_view name) const {
    for (const auto& p : params)
        if (p.name == name) return std::string_view(p.value);
    return std::nullopt;
}

std::optional<std::int64_t> Request::param_i64(std::string_view name) const {
    auto v = param(name);
    if (!v) return std::nullopt;
    std::int64_t out = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // The whole value must be read: "12x" stops early, "" and "+5" don't parse and
    // 9223372036854775808 overflows, so these give nothing, while "-5" gives -5.
    if (ec != std::errc{} || ptr != v->data() + v->size()) return std::nullopt;
    return out;
}

Response text_response(unsigned status, std::string_view content_type, std::string body) {
    Response r;
    r.status = status;
    r.headers.set("content-type", content_type);
    r.body = std::move(body);
    return r;
}

Response plain_text(unsigned status, std::string body) { return text_response(status, kTextPlain, std::move(body)); }

Response html_response(std::string body, unsigned status) { return text_response(status, kTextHtml, std::move(body)); }

Response empty_response(unsigned status) {
    Response r;
    r.status = status;
    return r;
}

}  // namespace vantrel::app
