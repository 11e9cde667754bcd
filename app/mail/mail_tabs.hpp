// The mail page's Compose and Clean up tabs. Compose: the form that the page's
// script posts to /mail/send, filled for a reply or a forward, with the CSPA
// charge asked before it is paid. Clean up: the rules form, the preview of what
// the rules take (loading every chosen pilot's older mail first) and the form
// that posts the change to /mail/clean. render_mail_page calls these.
#pragma once
#include "app/mail/mail_store.hpp"
#include "app/pagekit/forms.hpp"

#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

inline constexpr size_t kCleanupPreviewLimit = 100;

// The names the To field offers: every pilot's, then every mailbox's mailing
// lists and senders; known names only, byte order, no repeats.
std::vector<std::string> mail_known_names(std::span<const MailPilot> pilots);

// `pilots` is the whole list; the senders are those that may send. Blocks on
// ESI for the mail answered or forwarded.
std::string render_mail_compose_tab(std::span<const MailPilot> pilots, const QueryMap& query);

// Starts the older-mail loads of the chosen pilots; throws WorkerStartError
// when one can't start.
std::string render_mail_cleanup_tab(std::span<const MailPilot> pilots, std::span<const MailPilot> chosen,
                                    const QueryMap& query);

}  // namespace vantrel::app
