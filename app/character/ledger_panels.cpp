/*
 * Turns two ESI lists into table bodies. Both renderers first pass the reply through one helper
 * that gives an empty list for anything but an array, so such a reply becomes a table with only
 * its header. The loyalty rows need corporation names, looked up in one call before the first row;
 * the contract rows use the reply alone.
 */
#include "app/character/ledger_panels.hpp"

#include "app/pagekit/format.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/json_util.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// Returns a reference, so the empty fallback is static: a local one would be gone by the time the
// caller reads it.
const json::array& elements(const json::value& reply) {
    static const json::array none;
    const json::array* arr = reply.if_array();
    return arr ? *arr : none;
}

}  // namespace

std::string render_loyalty_panel(const core::EsiClient& client, const json::value& reply) {
    const json::array& balances = elements(reply);
    std::vector<int64_t> corporations;
    // Adds an entry for every balance, even one without a usable id, because the row loop pairs
    // corporations[i] with balances[i].
    for (const auto& b : balances) corporations.push_back(json_i64_or_zero(b, "corporation_id"));
    const NameTable names = corporations.empty() ? NameTable{} : resolve_type_names(client, corporations);
    std::string rows;
    for (size_t i = 0; i < balances.size(); ++i) {
        auto it = names.find(corporations[i]);
        const std::string_view name = it == names.end() ? kUnnamedCorporationText : std::string_view(it->second);
        rows += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td></tr>", html_escape(name),
                            format_decimal(json_f64_or(balances[i], "loyalty_points", 0), 0));
    }
    return "<table><thead><tr><th>Corporation</th><th class=\"num\">Points</th></tr></thead><tbody>" + rows +
           "</tbody></table>";
}

// The client parameter stays, though unnamed, so that the signature fits BodyRenderer.
std::string render_contracts_panel(const core::EsiClient&, const json::value& reply) {
    const json::array& contracts = elements(reply);
    std::string rows;
    for (size_t i = 0; i < std::min(contracts.size(), kContractsShown); ++i) {
        const json::value& c = contracts[i];
        rows += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td class=\"num\">{}</td></tr>",
                            html_escape(json_string_or_empty(c, "status")), html_escape(json_string_or_empty(c, "type")),
                            html_escape(json_string_or_empty(c, "title")),
                            format_short_amount(json_f64_or(c, "price", 0)));
    }
    return "<table><thead><tr><th>Status</th><th>Type</th><th>Title</th><th class=\"num\">Price</th></tr></thead><tbody>" +
           rows + "</tbody></table>";
}

}  // namespace vantrel::app
