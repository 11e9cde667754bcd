// Desktop notices: one call shows a title and a body with or without the reminder
// sound through the desktop's notification service (notify-send). Every feature
// that alerts the player calls show_toast; the program's end calls reap_toasts.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::platform {

// The two sounds callers choose from, in the form the callers already pass.
inline constexpr std::string_view kToastReminderSound = "<audio src='ms-winsoundevent:Notification.Reminder'/>";
inline constexpr std::string_view kToastSilentSound = "<audio silent='true'/>";

inline constexpr const char* kNotifyProgram = "notify-send";

// Shows the notice without waiting for it; any sound but the reminder is silent.
// The title is plain text; the body is escaped for the service's markup. Nothing
// is reported: without notify-send or a desktop bus nothing shows. Safe from any
// thread. Notices started earlier that have ended are reaped first.
void show_toast(std::string_view title, std::string_view body, std::string_view sound);

// The body with "&", "<" and ">" escaped for Pango markup, "&" first.
std::string pango_escape(std::string_view text);

// Reaps, without waiting, the notice programs that have ended; gives how many
// are still running.
size_t reap_toasts();

}  // namespace vantrel::platform
