// The item lab panel of the fit editor: for the fit open in the editor, the
// plain Tech II fit beside each faction's Synchronizer variants, as one
// collapsible set per column with its figures, what it takes to fly it and a
// Use button that loads the column's fit. render_lab_variants is the whole run
// the lab task makes; the columns and the Use document are its seams.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "app/readmodel/prices.hpp"
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/lab_variants.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLabNoSynchronizerNotice =
    "<p class=\"muted\">This hull has no rig slots of a size a Synchronizer comes in, so there is nothing to "
    "compare.</p>";

// Prices a list of types in one go (the trade hub's lookup in the program).
using LabPriceLookup = std::function<std::unordered_map<int64_t, ItemPrice>(std::span<const int64_t> type_ids)>;

// Plain first; with "all" one column per faction, best first; with one
// faction its variants in order. `faction_text` is the lab's faction text.
std::vector<domain::LabColumn> build_lab_columns(const FittingDataHandle& data, const domain::LabRun& run,
                                                 std::string_view faction_text);

// The document the Use button loads: the fit's modules in the racks their
// types name (in fit order), charges, drones and implants, for `pilot`, named
// `name` + " set" (50 characters at most).
domain::Doc lab_use_doc(const domain::FittingData& data, const domain::EngineFit& fit, std::string_view name,
                        std::string_view pilot);

// The lab's fragment, or the error text to show in its place. `doc` is the fit
// in the editor with the pilot's `skills`; `activity_text` and `faction_text`
// are the form's fields. The fit in the editor is never changed.
Result<std::string> render_lab_variants(const FittingDataHandle& data, const domain::Doc& doc,
                                        const std::map<int64_t, int32_t>& skills, std::string_view pilot_name,
                                        std::string_view activity_text, std::string_view faction_text,
                                        const LabPriceLookup& prices);
// The same at the current trade hub.
Result<std::string> render_lab_variants(const FittingDataHandle& data, const domain::Doc& doc,
                                        const std::map<int64_t, int32_t>& skills, std::string_view pilot_name,
                                        std::string_view activity_text, std::string_view faction_text);

}  // namespace vantrel::app
