// The fit document's edit operations. fit_doc_apply_op applies one `Op` (as
// deserialize_fit_op reads it) to a document, all or nothing: the work is done
// on a copy, which replaces the document, tidied to its limits, only when the
// edit succeeds; a refused edit returns one of the sentences below and leaves
// every field as it was. The fit editor's edit route calls it once per request;
// replace_module is also the step of the editor's module swap tips.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_op.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vantrel::domain {

// Besides kSlotEmptyText, kGoneAlreadyText and rack_full_message's sentences.
inline constexpr std::string_view kNoSuchSlotText = "The ship has no such slot.";
inline constexpr std::string_view kNotFittableText = "That isn't something you fit to a ship.";
inline constexpr std::string_view kEnoughDronesText = "That's enough kinds of drone.";
inline constexpr std::string_view kEnoughFightersText = "That's enough kinds of fighter.";
inline constexpr std::string_view kChargeRefusedText = "That charge doesn't go in this module.";
inline constexpr std::string_view kNothingTakesChargeText = "Nothing in this fit takes that charge.";
inline constexpr std::string_view kModuleGoneText = "That module isn't in the fit any more.";
inline constexpr std::string_view kNoSuchSideEffectText = "That booster has no such side effect.";
inline constexpr std::string_view kNotAShipText = "That isn't a ship.";

// A drone put into a fit that has none of its type comes as this many.
inline constexpr int64_t kNewDroneCount = 5;
// The largest count a row's count field sets.
inline constexpr int64_t kMaxStackCount = 2147483647;

// The error's text is the sentence for the player. Put of a module, move and
// fill run the engine once, for the slot count of the rack they change.
Status fit_doc_apply_op(Doc& doc, const std::shared_ptr<const FittingData>& data, const Op& op);

// Another module type in an occupied slot: no rolled values, the charge kept
// only when the new type takes it, the old state (at most overheated) kept when
// the new type has it, else the new type's default state.
void replace_module(const FittingData& data, Fitted& slot, int64_t type_id);

}  // namespace vantrel::domain
