#include "app/industry/industry_settings.hpp"

#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <algorithm>
#include <optional>

namespace vantrel::app {
namespace {

// The member when it is a number of at least 0.
std::optional<double> figure(const boost::json::value& v, std::string_view key) {
    const boost::json::value* m = json_member(v, key);
    if (!m) return std::nullopt;
    auto f = json_opt_f64(*m);
    if (!f || !(*f >= 0)) return std::nullopt;
    return f;
}

}  // namespace

IndustrySettings industry_settings_from_json(const boost::json::value& setting) {
    IndustrySettings s;
    if (auto v = figure(setting, "per_jump")) s.courier.per_jump = *v;
    // A contract carries something and may hold some collateral: 0 would divide by nothing.
    if (auto v = figure(setting, "load_m3")) s.courier.load_m3 = std::max(*v, 1.0);
    if (auto v = figure(setting, "collateral_cap")) s.courier.collateral_cap = std::max(*v, 1.0);
    if (auto v = figure(setting, "share_pct")) s.share = std::clamp(*v / 100, 0.001, 1.0);
    return s;
}

IndustrySettings load_industry_settings() {
    auto stored = core::setting_get(core::db_path(), "industry");
    if (!stored || !*stored) return IndustrySettings{};
    return industry_settings_from_json(**stored);
}

}  // namespace vantrel::app
