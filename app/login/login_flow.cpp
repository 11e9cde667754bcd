/*
 * Starts a login and builds the HTML panels that report on it. run_login_flow prepares the request
 * and its address, sets the status line, fills the pending slot and only then starts the login
 * thread, which takes the login out of that slot. The thread and the panel's script never talk
 * directly: the thread writes its outcome to the status line and the script polls for it. The two
 * must therefore agree on the texts that begin a success and a failure.
 */
#include "app/login/login_flow.hpp"

#include "app/login/sso_callback.hpp"
#include "app/login/sso_request.hpp"
#include "app/pagekit/format.hpp"
#include "app/server/server_state.hpp"
#include "app/server/workers.hpp"
#include "base/json_text.hpp"
#include "platform/browser.hpp"

#include <fmt/format.h>

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

// Guards starter_override.
std::mutex starter_mutex;
LoginThreadStarter starter_override;

bool start_login_thread(std::function<void()> body) {
    LoginThreadStarter starter;
    {
        std::lock_guard lock(starter_mutex);
        // Copied under the lock and called after it is released, so a starter that runs the body
        // at once, or sets another starter, can't deadlock on this mutex.
        starter = starter_override;
    }
    if (starter) return starter(std::move(body));
    return spawn_detached("login", std::move(body));
}

// A JSON string that can stand inside a script element: "<" never appears, so a
// text holding "</script>" can't end the script early.
std::string script_string(std::string_view text) {
    std::string quoted = json_quote(text);
    std::string out;
    out.reserve(quoted.size());
    for (char c : quoted) {
        // The script engine turns the escape back into "<", so comparing the string with the live
        // status text still works.
        if (c == '<') out += "\\u003c";
        else out += c;
    }
    return out;
}

// Opens a section and a div that kPanelTail closes, so the two must be used together.
constexpr std::string_view kPanelHead =
    "<section class=\"panel\"><header><h2>Add a character</h2></header><div class=\"scroll\">";
constexpr std::string_view kPanelTail = "</div></section>";

// Polls /ui/status every 2 s for up to 310 s, a little past the listener's five minutes.
constexpr std::string_view kPanelScript =
    "<script>(function(){{var before={};var prefix={};var done=false;"
    "function stop(){{done=true;clearInterval(timer);}}"
    "var timer=setInterval(function(){{if(done)return;"
    "fetch(\"/ui/status\").then(function(r){{if(!r.ok)return null;return r.json();}})"
    ".then(function(j){{if(done||!j)return;var note=typeof j.note===\"string\"?j.note:\"\";"
    "if(note!==before&&note.indexOf(\"Logged in \")===0){{stop();window.location.href=\"/\";}}"
    "else if(note.indexOf(prefix)===0){{stop();var bad=document.getElementById(\"login-bad\");"
    "bad.textContent=note+\" Go back to EVE access and try again.\";bad.hidden=false;}}}})"
    ".catch(function(){{}});}},2000);"
    "setTimeout(stop,310000);}})();</script>";

}  // namespace

std::string login_failure_panel(std::string_view message) {
    return fmt::format("{}<p class=\"bad\">{}</p>{}", kPanelHead, html_escape(message), kPanelTail);
}

std::string login_waiting_panel(std::string_view url, std::string_view account_label, std::string_view before) {
    const std::string_view label = account_label.empty() ? kNoLabelText : account_label;
    std::string out(kPanelHead);
    out += "<p>The EVE login page should open in your browser. Pick the character, approve the app, and this window "
           "returns to the fleet.</p>";
    out += fmt::format("<p><a href=\"{}\">Open the login page</a></p>", html_escape(url));
    // Stays hidden until the script finds a failure and fills it. The id must match the one the
    // script looks up.
    out += "<p id=\"login-bad\" class=\"bad\" hidden></p>";
    out += fmt::format("<p class=\"muted small\">Account label: {}</p>", html_escape(label));
    out += "<p><a class=\"btn sm\" href=\"/access\">Back to EVE access</a></p>";
    out += kPanelTail;
    // The first placeholder is the earlier status, the second the failure prefix. Both land in the
    // script as bare literals, so they need the quotes script_string adds. Since the script text
    // is a format string, its own braces are doubled.
    out += fmt::format(kPanelScript, script_string(before), script_string(kLoginFailedPrefix));
    return out;
}

Result<std::string> run_login_flow(std::string_view account_label) {
    auto login = sso_new_auth_request(account_label);
    if (!login) return login_failure_panel(login.error().text);
    auto url = sso_authorize_url(*login);
    // Up to here this function has touched neither the slot nor the status line, so a failure has
    // nothing to undo.
    if (!url) return login_failure_panel(url.error().text);

    const std::string replaced = status_text();
    // Set before the thread starts, or it could overwrite a failure the thread reports early. It
    // also replaces an old "Logged in X.", so a second login of the same pilot still reads as a
    // change to the script.
    set_status_text(std::string(kWaitingForLoginText));
    // Copied before the move below; it tells this login from a newer one if the slot has to be
    // emptied.
    const std::string state = login->state;
    // The slot must be filled first: login_thread_main returns at once when it finds nothing
    // there.
    put_pending_login(std::move(*login));
    if (!start_login_thread(login_thread_main)) {
        // Left as it was, unless a newer login has taken the slot and the status line since.
        if (withdraw_pending_login(state)) set_status_string(replaced);
        return fail(std::string(kLoginThreadFailedText));
    }

    // A browser that doesn't open is no failure: the panel links the same address.
    (void)platform::open_in_browser(*url);
    // If the thread has already failed, the script still shows it, because only the success test
    // compares with this earlier text.
    return login_waiting_panel(*url, account_label, status_text());
}

void set_login_thread_starter_for_tests(LoginThreadStarter starter) {
    std::lock_guard lock(starter_mutex);
    starter_override = std::move(starter);
}

}  // namespace vantrel::app
