// The road of one fit editor edit, POST "/fittings/edit": the posted document
// (or the last fit, a pasted fit, a listed fit) with one change, the implants
// from the pilot's head and the target on request, then the fit evaluated and
// answered with its title, status line, racks and stats panels and fit text,
// and remembered as the last fit. The edit route runs fit_editor_op_task.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_evaluation.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kFitEditorLogTarget = "vantrel::fit_editor";
inline constexpr std::string_view kReloadThePageText = "Reload the page.";
inline constexpr std::string_view kNoImplantsFoundText = "No implants found in that pilot's head.";
inline constexpr std::string_view kTaskFailedText = "That didn't work. The app's log has the reason.";
inline constexpr std::string_view kNoHullHint =
    "<p class=\"muted\">Pick one of your ships on the left, type any hull's name there, or paste a fit.</p>";

// Member "text" when it is a JSON text, else the empty text.
std::string posted_text(const boost::json::value& request);

// The imported fit's ship, name, entries, implants, boosters and stance with
// the current document's pilot, aim and scene: opening a fit never changes who
// flies it, what it shoots at or where.
domain::Doc carry_editor_settings(const domain::Doc& imported, const domain::Doc& current);

// The implants ESI lists for a pilot that is a character id (sign and digits,
// no blanks), in reply order; empty for any other pilot, a client or read that
// fails, or a reply that is no array. Members that are no signed 64-bit whole
// number are skipped.
std::vector<int64_t> pilot_implants(std::string_view pilot);

// The aim for `kind` ("eft" with the target's fit text, a hull's type id, or
// anything else for the fit's own numbers). Fails only with the import's text
// of an "eft" target.
Status apply_fit_target(const FittingDataHandle& data, domain::Aim& aim, std::string_view kind,
                        std::string_view text);

// The status line of an evaluated fit for the pilot (name not yet escaped)
// lacking `lacking` skill levels.
std::string fit_status_line(const domain::FitEvaluation& evaluation, std::string_view pilot_name, size_t lacking);

// The edit answer {"doc", "eft", "fit", "fly", "message", "ok", "stats",
// "title"}, or the failure text. Nothing is stored when it fails.
Result<boost::json::object> run_fit_edit(const FittingDataHandle& data, const boost::json::value& request);
Result<boost::json::object> run_fit_edit(const boost::json::value& request);

// run_fit_edit's answer, or {"message": failure text, "ok": false}.
boost::json::object fit_editor_op_task(const boost::json::value& request);

}  // namespace vantrel::app
