// The fit editor's racks panel ("feRacks"), the fit as the player edits it:
// what is wrong with it, how to make a fit over its CPU or power grid fit (the
// skills to train and the cheapest module swaps), the skills the pilot lacks
// with their training time, then the hull's stances, its five racks slot by
// slot, the drone and fighter bays, implants and boosters and the cargo.
// Every control carries the edit it posts (data-op) or the kind of part the
// browser should show (data-show); the panel itself changes nothing. The edit
// route sends it as `fit`.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_evaluation.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::app {

// `lacking` holds the skills the fit's items need that the pilot lacks (skill
// id to level). Reads ESI at most twice, for the training times of the
// overload help and of the lacking skills; the overload help and its swaps
// are worked out only when CPU or power grid is over.
std::string render_racks_panel(const FittingDataHandle& data, const domain::Doc& doc,
                               const domain::FitEvaluation& evaluation, std::string_view pilot_name,
                               const std::map<int64_t, int32_t>& lacking);

}  // namespace vantrel::app
