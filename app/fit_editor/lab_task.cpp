/*
 * Answers the editor's request for lab variants with a single "html" member, whether it succeeds
 * or fails. The first overload loads the fitting data and passes it to the second, which has
 * lab_html do the work and turns any error text into a paragraph for the panel.
 */
#include "app/fit_editor/lab_task.hpp"

#include "app/fit_editor/pilot_skills.hpp"
#include "app/fit_editor/posted_fit.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/lab/lab_panel.hpp"
#include "app/pagekit/format.hpp"
#include "base/json_util.hpp"

#include <fmt/format.h>

#include <string>

namespace vantrel::app {

namespace json = boost::json;

namespace {

json::object html_answer(std::string html) { return json::object{{"html", std::move(html)}}; }

json::object failure(std::string_view text) {
    return html_answer(fmt::format("<p class=\"bad\">{}</p>", html_escape(text)));
}

// Each TRY returns the first error to the caller. The hull check comes before the save and the
// skill lookup, so an empty editor triggers neither.
Result<std::string> lab_html(const FittingDataHandle& data, const json::value& request) {
    const domain::Doc doc = TRY(read_posted_fit(request));
    if (doc.ship == 0) return std::string(kLabNoHullText);
    const std::string activity = json_string_or_empty(request, "activity");
    // Empty limits leave the stored ones as they are.
    TRY_VOID(fitting_limits_save(activity, "", ""));
    // The activity is already stored here, so it stays remembered even if the skills can't be
    // read.
    const PilotSkills pilot = TRY(cached_pilot_skills(doc.pilot));
    return render_lab_variants(data, doc, pilot.skills, pilot.name, activity,
                               json_string_or_empty(request, "faction"));
}

}  // namespace

json::object lab_variants_task(const json::value& request) {
    auto data = load_fitting_data();
    if (!data) return failure(data.error().text);
    return lab_variants_task(*data, request);
}

json::object lab_variants_task(const FittingDataHandle& data, const json::value& request) {
    auto html = lab_html(data, request);
    return html ? html_answer(std::move(*html)) : failure(html.error().text);
}

}  // namespace vantrel::app
