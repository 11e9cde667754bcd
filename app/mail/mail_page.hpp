// The /mail screen: the pilots' mail refreshed from ESI (one thread per pilot,
// joined before anything is read), mails just opened marked read, and the page
// around the chosen tab: the bar with the tabs and the pilot choice, the bulk
// change's progress, the permission note, the pilots' errors, the reload script
// while work runs and the delete confirmation. The screen dispatcher calls
// render_mail_page with the request's query on a thread that may block.
#pragma once
#include "app/mail/mail_store.hpp"
#include "app/pagekit/forms.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// The screen cache keeps no page that starts this script (its marker says "still loading").
inline constexpr std::string_view kMailReloadScript =
    "<!--loading--><script>setTimeout(() => { if (!document.activeElement || "
    "!['INPUT','TEXTAREA','SELECT'].includes(document.activeElement.tagName)) (window.softReload ? softReload() : "
    "location.reload()); }, 2000);</script>";
inline constexpr std::string_view kMailSureScript =
    "<script>function mailSure(b) { if (b.dataset.sure) return true; b.dataset.sure = '1'; b.textContent = 'Press "
    "again to delete'; setTimeout(() => { delete b.dataset.sure; b.textContent = 'Delete'; }, 5000); return false; "
    "}</script>";
inline constexpr std::string_view kMailWorkFailedText = "Couldn't start reading the mail. Try again in a moment.";

// How long the finished bulk change's "Done:" line stays.
inline constexpr double kMailJobShownSeconds = 120;
inline constexpr size_t kMailErrorLineLimit = 400;
inline constexpr size_t kMailJobErrorLimit = 160;

// sync_mail_task for each pilot on a thread of its own, under this thread's
// request tracker; returns once all have ended. Throws WorkerStartError when a
// thread can't start (those started are waited for first).
void refresh_shown_pilots(std::span<const MailPilot> pilots);
// No mailbox yet, or its older mail isn't all in.
bool older_mail_incomplete(int64_t character_id);
// One link of the bar's tab switch ("inbox", "compose" or "clean").
std::string render_mail_tab_link(std::string_view tab, std::string_view text, std::string_view current,
                                 std::string_view pilot);

// The screen's content; never fails (problems are texts on the page).
std::string render_mail_page(const QueryMap& query);

}  // namespace vantrel::app
