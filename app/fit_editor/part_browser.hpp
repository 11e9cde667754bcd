// The fit editor's part browser, the list of modules, charges, drones,
// fighters, implants and boosters beside the fit: one fragment per view (the
// groups of a kind, one group's items, what goes with a fitted module, or a
// name search) with the type ids it lists, and afterwards the prices and
// owned counts of those ids. The editor's routes GET "/fittings/parts" and
// "/fittings/parts/info" run these as their blocking tasks.
#pragma once
#include "app/pagekit/forms.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <boost/json/object.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr size_t kPartListRows = 150;
inline constexpr size_t kPartInfoMostIds = 300;

// The key's text as a signed 64-bit decimal (one optional sign, digits only);
// 0 when it is missing, empty, holds anything else or leaves the range.
int64_t query_i64(const QueryMap& query, std::string_view key);

// {"html": the fragment, "ids": every listed type id in row order}. Never
// fails: unloadable fitting data or an unreadable pilot gives a "bad"
// paragraph and no ids. Reads the pilot's skills with "use" and the owned
// counts with "own".
boost::json::object render_fit_part_browser(const QueryMap& query);
// The same over fitting data in hand.
boost::json::object render_fit_part_browser(const domain::FittingData& data, const QueryMap& query);

// Appends the heading and the first 150 rows of `types` (nothing at all for
// none) to `html`, each listed id to `shown`, and a line counting the rest.
void render_part_list(const domain::FittingData& data, std::string_view heading, std::span<const int64_t> types,
                      std::vector<int64_t>& shown, std::string& html);

// {"<id>": {"price": text or null, "own": count}} for the first 300 ids of the
// comma-separated text that read; pieces that don't read are skipped. Prices
// at the chosen trade hub, "~" in front of ESI's average where nobody sells.
boost::json::object part_info_for_ids(std::string_view ids);

}  // namespace vantrel::app
