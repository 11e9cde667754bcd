// Fit text resolved against the static fitting data: import_fit_text turns the
// names of a read fit text into an engine fit, fit_paste_import into the fit
// document that the editor opens. A pasted fit, a saved fitting, an owned ship
// and a loss all reach the editor this way.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_text.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// Besides the sentences of eft_fit_parse; the ship's name as written follows.
inline constexpr std::string_view kUnknownShipText = "Unknown ship: ";

// What one fit text line can add at most.
inline constexpr int64_t kMaxImportDrones = 1000;
inline constexpr int64_t kMaxImportFighters = 1000;   // per quantity line, and squadrons in all
inline constexpr double kMaxMutatedMagnitude = 1000000;   // of a value the type has no own value for

struct ImportedFit {
    EngineFit fit;   // hull, stance, modules, rolled values, implants, boosters, drones, fighters
    FitText text;
    std::vector<std::string> unmatched;   // names no type has, in the order met
    bool operator==(const ImportedFit&) const = default;
};

// The type of a name in any letter case: the name in full Unicode lower case,
// looked up among the data's lower-case names; nothing else is matched.
std::optional<int64_t> type_id_by_name(const FittingData& data, std::string_view name);

// The text's names as types. A module line names a module (with its charge),
// or a drone, implant, booster or stance; a quantity line drones, fighters or
// anything else (which the engine fit leaves out). A name no type has is
// listed in `unmatched` and left out; only eft_fit_parse's refusals and an
// unknown ship fail.
Result<ImportedFit> import_fit_text(const FittingData& data, std::string_view text);

// The note shown for the names a pasted fit lost.
std::string not_recognised_note(std::span<const std::string> names);

// The text as a fit document, tidied to its limits; the quantity lines that are
// no drones or fighters become cargo. Appends at most one note (names no type
// has) to `notes`.
Result<Doc> fit_paste_import(const std::shared_ptr<const FittingData>& data, std::string_view text,
                             std::vector<std::string>& notes);

}  // namespace vantrel::domain
