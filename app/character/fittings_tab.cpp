/*
 * Reads a pilot's saved fits in one request, resolves their hull names, sorts them and writes one
 * table row each. The names must be there before the sort, since the comparison and the rows look
 * them up in the same table. The sort moves pointers into the reply, so the reply has to live
 * until the last row is written. A client or read failure returns early, while a missing name or
 * fit text leaves only its own cell empty.
 */
#include "app/character/fittings_tab.hpp"

#include "app/fittings/esi_fits.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

inline constexpr std::string_view kTitle = "Fittings";

// The view points into a string held by `hulls`, so it is good only while that table lives
// unchanged.
std::string_view hull_name(const json::value& fitting, const NameTable& hulls) {
    auto it = hulls.find(json_i64_or_zero(fitting, "ship_type_id"));
    return it == hulls.end() ? std::string_view() : std::string_view(it->second);
}

// A missing name or one that is no JSON string reads as empty; otherwise the view points into the
// fitting.
std::string_view fit_name(const json::value& fitting) {
    const json::value* name = json_member(fitting, "name");
    return name && name->is_string() ? std::string_view(name->get_string()) : std::string_view();
}

}  // namespace

bool cmp_fittings_by_hull_and_name(const json::value& a, const json::value& b, const NameTable& hulls) {
    const std::string_view ha = hull_name(a, hulls), hb = hull_name(b, hulls);
    // The fit name decides only between equal hulls; two fits alike in both compare false either
    // way round, as std::stable_sort needs.
    if (ha != hb) return ha < hb;
    return fit_name(a) < fit_name(b);
}

std::string render_fittings_tab(int64_t character_id) {
    auto client = core::esi_client_for_character(character_id);
    if (!client) return panel_html(kTitle, error_body_html(core::esi_error_text(client.error())));
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/fittings", character_id));
    if (!reply) return panel_html(kTitle, error_body_html(core::esi_error_text(reply.error())));

    std::vector<const json::value*> fits;
    if (const json::array* arr = reply->if_array())
        for (const auto& f : *arr) fits.push_back(&f);
    std::vector<int64_t> hull_ids;
    for (const json::value* f : fits) hull_ids.push_back(json_i64_or_zero(*f, "ship_type_id"));
    const NameTable hulls = hull_ids.empty() ? NameTable{} : resolve_type_names(*client, hull_ids);
    // Stable, so fits with the same hull and name stay in ESI's order.
    std::stable_sort(fits.begin(), fits.end(), [&](const json::value* a, const json::value* b) {
        return cmp_fittings_by_hull_and_name(*a, *b, hulls);
    });

    std::string rows;
    for (const json::value* f : fits) {
        std::string action;
        // When no text can be made of the items, the row still shows, only without its button.
        if (auto text = fit_from_esi_items(*f))
            action = fmt::format(
                "<form method=\"post\" action=\"/fittings/calc\" class=\"inline\"><input type=\"hidden\" name=\"eft\" "
                "value=\"{}\"><input type=\"hidden\" name=\"pilot\" value=\"{}\"><button class=\"btn sm\">Open in "
                "Fittings</button></form>",
                html_escape(*text), character_id);
        rows += fmt::format("<tr><td>{}</td><td>{}</td><td class=\"acts\">{}</td></tr>", html_escape(hull_name(*f, hulls)),
                            html_escape(fit_name(*f)), action);
    }
    if (rows.empty()) rows = fmt::format("<tr><td colspan=\"3\" class=\"muted\">{}</td></tr>", kNoFitsText);
    return panel_html(
        kTitle, fmt::format("<p class=\"muted small\">{} fits saved in game. Open in Fittings shows resources, resists, "
                            "EHP, capacitor, and DPS for this pilot; weapons get the matching charge from the fit's "
                            "cargo.</p><table><thead><tr><th>Ship</th><th>Fit</th><th></th></tr></thead><tbody>{}</tbody>"
                            "</table>",
                            fits.size(), rows));
}

}  // namespace vantrel::app
