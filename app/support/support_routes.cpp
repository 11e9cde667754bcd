/*
 * Connects the support code to the router, the job runner, the shell and pilot removal. Both
 * handlers put their work in Reply::blocking and turn an exception into an ordinary answer: an
 * empty report inside the normal page, or the donate action's "couldn't reach" text.
 * add_support_routes registers the callbacks, which read or write the stored settings when they
 * are called, not when they are registered.
 */
#include "app/support/support_routes.hpp"

#include "app/access/access_actions.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/server/jobs.hpp"
#include "app/shell/page_frame.hpp"
#include "app/support/donate.hpp"
#include "app/support/problem_report.hpp"
#include "app/support/site_check.hpp"
#include "core/storage/logger.hpp"
#include "domain/support/donate_choice.hpp"

#include <exception>

namespace vantrel::app {

namespace {

// The page is still rendered when the report throws: the error goes to the log and the caller gets
// an empty text.
std::string report_or_empty() {
    try {
        return problem_report_text();
    } catch (const std::exception& e) {
        core::log_error(kReportLogTarget, "problem report failed: {}", e.what());
    } catch (...) {
        // Catches what isn't derived from std::exception, which carries no text to log.
        core::log_error(kReportLogTarget, "problem report failed");
    }
    return {};
}

Reply report_handler(Request, const ServerState& state) {
    // `state` is captured by copy because the work may run after the handler has returned, when a
    // reference could be dangling.
    return Reply::blocking([state] {
        return shell_page_render(state, "access", "/access", std::nullopt, std::nullopt, std::nullopt,
                                 render_report_page(report_or_empty()));
    });
}

Reply donate_handler(Request, const ServerState&) {
    return Reply::blocking([] {
        // The try stands inside the work itself, where donate_open_info can throw, and not around
        // the call that hands the work over.
        try {
            const ActionOutcome answer = donate_open_info();
            return json_reply(answer.ok, answer.message, false);
        } catch (const std::exception& e) {
            core::log_error(kDonateLogTarget, "donate failed: {}", e.what());
        } catch (...) {
            core::log_error(kDonateLogTarget, "donate failed");
        }
        return json_reply(false, domain::kCouldNotReachGameText, false);
    });
}

}  // namespace

std::string render_report_page(std::string_view report) {
    // Used twice, in the button's data-copy attribute and in the visible block. The browser
    // decodes the escapes in both places, so the copied text matches the text shown.
    const std::string escaped = html_escape(report);
    std::string community = discord_button_html();
    // The channel hint is added only to an existing button, so it never appears without a link.
    if (!community.empty()) community += " <span class=\"muted small\">post it in #bug-reports</span>";
    std::string out =
        "<section class=\"panel\"><header><h2>Problem report</h2><span class=\"sub\">nothing is sent: copy it and "
        "paste it where you ask for help</span></header><div class=\"scroll body\">"
        "<p>Pilot names and ids, emails, and anything that looks like a login token are replaced before this page "
        "shows it. Read it before you share it.</p>"
        "<p><button class=\"btn sm primary\" type=\"button\" data-copy=\"";
    out += escaped;
    out += "\">Copy report</button>";
    if (!community.empty()) out += " " + community;
    out += " <a class=\"btn sm\" href=\"/access\">Back</a></p><pre class=\"report\">";
    out += escaped;
    out += "</pre></div></section>";
    return out;
}

// The callbacks capture nothing, so they can safely outlive this call.
void add_support_routes(Router& router) {
    router.get("/report", report_handler);
    router.post("/support/donate", donate_handler);
    set_job_work("site-check", [] { site_check_run(); });
    set_support_name_reader([]() -> std::optional<std::string> {
        // Read on every call, so a name stored by a later site check appears without registering
        // again.
        if (auto support = site_config_cached().support) return support->name;
        return std::nullopt;
    });
    (void)set_pilot_removal_step(PilotRemovalStep::ProblemReports, [](int64_t id, std::string_view name) {
        note_removed_pilot(id, name);
    });
}

}  // namespace vantrel::app
