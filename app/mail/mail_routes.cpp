/*
 * Connects the mail screen and its three POST addresses to the work behind them. Bulk and clean-up
 * forms end in a redirect carrying the outcome as a note, while sending answers with JSON. Input
 * is read and checked first, then the work runs inside a blocking reply, where exceptions are
 * logged and become a fixed failure text.
 */
#include "app/mail/mail_routes.hpp"

#include "app/mail/mail_actions.hpp"
#include "app/mail/mail_page.hpp"
#include "app/mail/mail_store.hpp"
#include "app/pagekit/format.hpp"
#include "base/encoding.hpp"
#include "base/json_text.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace vantrel::app {

namespace {

// A target that can go into the Location header unchanged: the page's own
// `back` is percent-encoded and never holds anything else.
bool header_safe(std::string_view target) {
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above the
    // upper bound. Line breaks and other control characters fail the lower one.
    return std::all_of(target.begin(), target.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
}

// The work's outcome, or the fixed failure when it throws.
template <class F>
ActionOutcome contained_outcome(std::string_view route, F&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        core::log_error(kMailLogTarget, "mail: {} failed: {}", route, e.what());
    } catch (...) {
        core::log_error(kMailLogTarget, "mail: {} failed", route);
    }
    return ActionOutcome::failure(std::string(kMailChangeFailedText));
}

// The handler may run many times, so it copies `work` into each reply. `route` is only a view and
// must outlive the handler, as the literals passed below do.
Handler form_route(std::string_view route, std::function<ActionOutcome(const FormPairs&)> work,
                   std::string (*target_of)(const FormPairs&)) {
    return [route, work = std::move(work), target_of](Request request, const ServerState&) -> Reply {
        auto fields = read_form_pairs_input(request);
        if (!fields) return std::move(fields.error());
        // Worked out before the fields are moved into the reply, so the redirect is settled even
        // if the work throws.
        std::string target = target_of(*fields);
        return Reply::blocking([route, work, target = std::move(target), fields = std::move(*fields)] {
            const ActionOutcome outcome = contained_outcome(route, [&] { return work(fields); });
            return redirect_with_note(target, outcome.message, outcome.ok);
        });
    };
}

}  // namespace

// Filled by position: bulk, clean-up, send. The first two both take the form's pairs, so a swap
// could go unnoticed by the compiler.
MailRouteWork mail_route_work() { return {mail_action_from_form, mail_cleanup_action, send_eve_mail}; }

std::string mail_bulk_target(const FormPairs& fields) {
    // The first `back` decides; if it is unfit, later ones aren't tried and the plain mail page is
    // used.
    auto back = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.first == "back"; });
    if (back != fields.end() && back->second.starts_with("/mail") && header_safe(back->second)) return back->second;
    return "/mail";
}

std::string mail_clean_target(const FormPairs& fields) {
    std::vector<std::pair<std::string, std::string>> pairs{{"tab", "clean"}};
    // The form's choices survive the redirect in their order, repeats included. Fields action=x
    // and pilot=5 give "/mail?tab=clean&pilot=5"; dropping `action` keeps the button press out of
    // the address, and `tab` is already set.
    for (const auto& [name, value] : fields)
        if (name != "action" && name != "tab") pairs.emplace_back(name, value);
    return "/mail?" + form_urlencode(pairs);
}

Response mail_send_answer(const MailSendOutcome& outcome) {
    // Every kind but NeedsCost is a plain yes or no with its message. NeedsCost is not ok either,
    // but adds the cost as a number and as text, so that the sender can be asked and the form
    // posted again with approved_cost.
    if (outcome.kind != MailSendOutcome::Kind::NeedsCost)
        return json_reply(outcome.kind == MailSendOutcome::Kind::Accepted, outcome.message, false);
    const std::string amount = format_decimal(outcome.cost, 0);
    boost::json::object o;
    o["ok"] = false;
    o["cost"] = outcome.cost;
    o["cost_text"] = amount + " ISK";
    o["message"] = fmt::format("A recipient charges {} ISK to receive mail from you (CSPA).", amount);
    return text_response(200, kApplicationJson, json_text(o, {.sort_keys = true}));
}

void add_mail_routes(Router& router, ScreenTable& screens, const MailRouteWork& work) {
    screens.add("mail", [](const ScreenRequest& request) { return render_mail_page(request.query); });
    router.post("/mail/bulk", form_route("/mail/bulk", work.bulk, mail_bulk_target));
    router.post("/mail/clean", form_route("/mail/clean", work.clean, mail_clean_target));
    // Not built with form_route, because it answers in JSON and needs its own catch blocks. `send`
    // is copied, so the handler doesn't depend on `work` staying alive.
    router.post("/mail/send", [send = work.send](Request request, const ServerState&) -> Reply {
        auto form = read_form_input<MailSendForm>(request);
        if (!form) return std::move(form.error());
        return Reply::blocking([send, form = std::move(*form)] {
            try {
                return mail_send_answer(send(form.from, form.to, form.subject, form.body, form.approved_cost));
            } catch (const std::exception& e) {
                core::log_error(kMailLogTarget, "mail: /mail/send failed: {}", e.what());
            } catch (...) {
                core::log_error(kMailLogTarget, "mail: /mail/send failed");
            }
            return json_reply(false, kMailSendFailedText, false);
        });
    });
}

}  // namespace vantrel::app
