// The blocking task behind POST "/fittings/sets": the item lab's variants of
// the editor's fit for the chosen activity and faction, the activity
// remembered for the next visit. Failures are shown in the panel itself.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLabNoHullText = "<p class=\"muted\">Open a fit or pick a hull first.</p>";

// {"html"} for a body {"doc", "activity", "faction"} (a member that is no
// text is the empty text). A fit without a hull reads no skills and stores
// nothing; every failure is a "bad" paragraph with its text escaped.
boost::json::object lab_variants_task(const boost::json::value& request);
// The same over fitting data in hand.
boost::json::object lab_variants_task(const FittingDataHandle& data, const boost::json::value& request);

}  // namespace vantrel::app
