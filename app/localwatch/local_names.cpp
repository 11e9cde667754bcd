#include "app/localwatch/local_names.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"

#include <boost/json.hpp>

#include <limits>
#include <string_view>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// The (id, name) pairs of the answer's `characters`, in its order; elements
// of another form are skipped.
std::vector<std::pair<int64_t, std::string>> answered_characters(const json::value& answer) {
    std::vector<std::pair<int64_t, std::string>> out;
    const auto* o = answer.if_object();
    const auto* list = o ? o->if_contains("characters") : nullptr;
    const auto* a = list ? list->if_array() : nullptr;
    if (!a) return out;
    for (const auto& e : *a) {
        const auto* item = e.if_object();
        if (!item) continue;
        const auto* id = item->if_contains("id");
        const auto* name = item->if_contains("name");
        if (!id || !name || !name->is_string()) continue;
        if (id->is_int64()) {
            out.emplace_back(id->get_int64(), std::string(name->get_string()));
        } else if (id->is_uint64() && id->get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            out.emplace_back(static_cast<int64_t>(id->get_uint64()), std::string(name->get_string()));
        }
    }
    return out;
}

}  // namespace

std::vector<ResolvedName> resolve_local_names(std::span<const std::string> names) {
    std::vector<const std::string*> kept;
    for (const auto& n : names)
        if (!trim_white_space(n).empty()) kept.push_back(&n);
    std::vector<ResolvedName> out;
    if (kept.empty()) return out;

    std::vector<std::pair<int64_t, std::string>> known;
    if (auto client = core::esi_client_public()) {
        json::array asked;
        for (const auto* n : kept) asked.emplace_back(*n);
        if (auto reply = core::esi_post_json(*client, "/universe/ids", json::value(std::move(asked))); reply && *reply)
            known = answered_characters(**reply);
    }
    for (const auto* n : kept) {
        const std::string_view trimmed = trim_white_space(*n);
        ResolvedName r{std::nullopt, std::string(trimmed)};
        for (const auto& [id, name] : known)
            if (ascii_iequals(name, trimmed)) {
                r = {id, name};
                break;
            }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace vantrel::app
