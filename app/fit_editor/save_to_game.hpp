// Saving the editor's fit into one character's in-game fittings through ESI,
// POST "/fittings/save": the fitting body ESI takes (the first eight slots of
// each rack, the bays, the cargo with the loaded charges added), who may save
// and the answer the editor shows as a notice. The POST is sent once, never
// repeated, so a slow answer can't put the fit into the game twice.
#pragma once
#include "base/result.hpp"
#include "core/esi/esi_error.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kFittingsWriteScope = "esi-fittings.write_fittings.v1";
inline constexpr std::string_view kSavedFitDescription = "Made in Vantrel";
inline constexpr std::string_view kEmptyShipText = "The ship is empty: add a module first.";
inline constexpr std::string_view kPickAHullText = "Pick a hull first.";
inline constexpr std::string_view kPickSavePilotText = "Pick a pilot to save it for.";
inline constexpr std::string_view kSavePilotGoneText = "That pilot isn't in the app any more.";
inline constexpr std::string_view kEveDidntAnswerText =
    "EVE didn't answer. Check the pilot's fittings in game before saving again.";
inline constexpr size_t kSavedFitMostItems = 512;
inline constexpr size_t kSavedFitSlotsPerRack = 8;
inline constexpr size_t kSavedFitNameChars = 50;
inline constexpr int64_t kMostChargesPerModule = 100'000;

// The charges a module holds: its capacity over the charge's volume, cut to a
// whole number (1e-9 keeps 0.3 / 0.1 from becoming 2), 1 to 100,000; 1 when
// either is unknown or the volume is not above 0.
int64_t module_charge_count(const domain::FittingData& data, int64_t module, int64_t charge);

// {"description", "items", "name", "ship_type_id"}; kEmptyShipText when no item is left.
Result<boost::json::object> esi_fitting_body(const domain::FittingData& data, const domain::Doc& doc);

// The characters file's pilots in list order; none when it can't be read.
std::vector<core::Character> app_pilots();

bool has_fittings_write_scope(std::span<const std::string> scopes);

// kEveDidntAnswerText when the POST may not have reached ESI, else
// "EVE didn't take the fit: {ESI's text}".
std::string save_fit_error_text(const core::EsiError& error);

// {"message", "ok": true} once ESI took it; {"href", "label", "message",
// "ok": false} for every refusal, "href" "/access" only when the pilot must
// first allow saving fits, null otherwise. Never fails as a whole.
boost::json::object save_fit_to_game(const boost::json::value& request);

}  // namespace vantrel::app
