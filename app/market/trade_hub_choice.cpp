#include "app/market/trade_hub_choice.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <optional>

namespace vantrel::app {
namespace {

// A station id of any sign; a negative one names no hub and so ends as Jita.
std::optional<int64_t> stored_station(const boost::json::value& setting) {
    const boost::json::value* id = json_member(setting, "station_id");
    if (!id) return std::nullopt;
    if (id->is_string()) return parse_decimal_i64(id->get_string());
    return json_opt_i64(*id);   // a fraction or a number past 64 bits is none
}

}  // namespace

const TradeHub& market_hub_setting(const std::filesystem::path& db_file) {
    auto setting = core::setting_get(db_file, "market_hub");
    if (!setting || !*setting) return domain::kDefaultTradeHub;
    auto station = stored_station(**setting);
    return station ? domain::trade_hub_by_station(*station) : domain::kDefaultTradeHub;
}

const TradeHub& current_trade_hub() { return market_hub_setting(core::db_path()); }

}  // namespace vantrel::app
