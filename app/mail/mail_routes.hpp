// The mail screen's routes: /mail (the page, through the screen table), POST
// /mail/bulk (actions on ticked mails), /mail/clean (the clean-up by rules),
// both answered 303 back to the screen with the outcome as note, and POST
// /mail/send, answered with JSON for the compose script. The work runs on the
// blocking pool. build_router() calls add_mail_routes.
#pragma once
#include "app/mail/mail_send.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kMailSendFailedText = "Sending the mail failed.";

// The work behind the routes; tests hand in their own.
struct MailRouteWork {
    std::function<ActionOutcome(const FormPairs&)> bulk;
    std::function<ActionOutcome(const FormPairs&)> clean;
    std::function<MailSendOutcome(int64_t from, std::string_view to, std::string_view subject, std::string_view body,
                                  double approved_cost)>
        send;
};
// mail_action_from_form, mail_cleanup_action and send_eve_mail.
MailRouteWork mail_route_work();

// Where /mail/bulk returns: the first `back` when it begins with "/mail" and
// can stand in a Location header as it is (no control character, no
// backslash, nothing beyond ASCII), else "/mail".
std::string mail_bulk_target(const FormPairs& fields);
// "/mail?tab=clean" and every posted pair but `action` and `tab`, in order.
std::string mail_clean_target(const FormPairs& fields);
// The JSON answer of /mail/send for the outcome.
Response mail_send_answer(const MailSendOutcome& outcome);

void add_mail_routes(Router& router, ScreenTable& screens, const MailRouteWork& work = mail_route_work());

}  // namespace vantrel::app
