#include "app/market/staples.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/readmodel/market_types.hpp"
#include "app/records/form_actions.hpp"
#include "app/records/settings_records.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/workers.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/storage/config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// The lower-cased names of one version of the market types; built again when
// the static data gives a new table.
struct LowerNameIndex {
    std::mutex mu;
    std::shared_ptr<const MarketTypes> source;
    std::unordered_map<std::string, int64_t> by_lower_name;
};

LowerNameIndex& lower_name_index() {
    static LowerNameIndex* index = new LowerNameIndex;
    return *index;
}

}  // namespace

bool cmp_staples_by_name(const StapleEntry& a, const StapleEntry& b) {
    return unicode_lower(a.name) < unicode_lower(b.name);
}

std::vector<StapleEntry> staples_from_setting(const json::value& setting) {
    std::vector<StapleEntry> out;
    const json::object* members = setting.if_object();
    if (!members) return out;
    for (const auto& member : *members) {
        const auto id = parse_decimal_i64(member.key());
        if (!id) continue;
        const json::value* name = json_member(member.value(), "name");
        out.push_back({*id, name && name->is_string() ? std::string(name->get_string()) : std::string(member.key())});
    }
    // Each name lowered once: the comparison would lower both sides at every step.
    std::vector<std::pair<std::string, StapleEntry>> keyed;
    keyed.reserve(out.size());
    for (auto& e : out) keyed.emplace_back(unicode_lower(e.name), std::move(e));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.clear();
    for (auto& [lowered, e] : keyed) out.push_back(std::move(e));
    return out;
}

std::vector<StapleEntry> stored_staples() { return staples_from_setting(settings_get(kStaplesKey)); }

std::optional<int64_t> market_type_id_by_name(std::string_view name) {
    auto types = market_types_cache();
    if (!types) return std::nullopt;
    auto& index = lower_name_index();
    std::scoped_lock lock(index.mu);
    if (index.source != types) {
        std::unordered_map<std::string, int64_t> built;
        built.reserve(types->by_id.size());
        for (const auto& [id, type] : types->by_id) {
            auto [it, added] = built.try_emplace(unicode_lower(type.name), id);
            if (!added && id < it->second) it->second = id;
        }
        index.by_lower_name.swap(built);
        index.source = std::move(types);
    }
    auto it = index.by_lower_name.find(unicode_lower(name));
    if (it == index.by_lower_name.end()) return std::nullopt;
    return it->second;
}

std::string no_market_item_text(std::string_view item) {
    return fmt::format("No market item called \"{}\". Pick one from the list as you type.", item);
}

Result<std::string> add_staple_task(int64_t type_id, std::string_view item, std::string_view name) {
    const std::string_view typed = trim_white_space(item);
    int64_t id = type_id;
    if (id < 1) {
        if (typed.empty()) return fail(std::string(kTypeAnItemNameText));
        if (auto number = parse_decimal_i64(typed)) {
            // No market item has an id below 1; kept, it would be read from ESI on every pass.
            if (*number < 1) return fail(no_market_item_text(typed));
            id = *number;
        } else if (auto found = market_type_id_by_name(typed)) {
            id = *found;
        } else {
            return fail(no_market_item_text(typed));
        }
    }
    std::string shown(trim_white_space(name));
    if (shown.empty()) {
        const int64_t ids[] = {id};
        shown = type_name_or_digits(type_names_for_ids(ids), id);
    }
    TRY_VOID(edit_staples(id, shown, std::max(core::unix_now_f64(), 0.0)));
    return shown + " added to your staples.";
}

void add_staple_routes(Router& router) {
    router.post("/staples/add", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<StapleForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([form = std::move(*form)] {
            Result<std::string> added = fail(std::string(kStapleNotSavedText));
            run_contained("adding a staple", [&] { added = add_staple_task(form.type_id, form.item, form.name); });
            if (!added) return redirect_with_note(kStaplesTabAddress, added.error().text, false);
            return redirect_with_note(kStaplesTabAddress, *added, true);
        });
    });
    router.post("/staples/remove", [](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<StapleForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([type_id = form->type_id] {
            Status removed = fail(std::string(kStapleNotRemovedText));
            run_contained("removing a staple", [&] { removed = remove_staple_task(type_id); });
            if (!removed) return plain_text(400, removed.error().text);
            return redirect_with_note(kStaplesTabAddress, "", true);
        });
    });
}

}  // namespace vantrel::app
