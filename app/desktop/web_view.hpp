// The desktop window's web view: which browser profile it uses (a throw-away one
// per process, or the older persistent `webview` folder), the start-up script that
// carries the pages' memory across profiles, the start address, which addresses
// stay in the view and which go to the user's browser, and the clean-up of other
// copies' profiles. Called by the desktop start-up.
#pragma once
#include "base/result.hpp"
#include "platform/desktop_ui.hpp"

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPageMemoryKey = "page_memory";
inline constexpr std::string_view kOldProfileFolder = "webview";
inline constexpr std::string_view kPrivateProfilesFolder = "webview-private";

// The script, with the saved memory as a JSON literal (an object, else {}).
std::string webview_init_script(const std::optional<boost::json::value>& page_memory);

// http://127.0.0.1:{port} or http://localhost:{port} exactly, with any path.
bool is_dashboard_url(std::string_view url, std::uint16_t port);
// An http or https address of a host other than 127.0.0.1 and localhost.
bool is_external_web_url(std::string_view url);

// Opens an outside address in the user's browser; its failure is ignored.
using BrowserOpener = std::function<void(const std::string& url)>;

// True to let the view go there. Refused outside web addresses open in the browser.
bool on_navigation(std::string_view url, std::uint16_t port, const BrowserOpener& browser);
// True to open the page in a new window of ours; "about:blank" is refused here.
bool on_new_window(std::string_view url, std::uint16_t port, const BrowserOpener& browser);

struct ProfileChoice {
    std::filesystem::path folder;
    bool private_profile = false;
};
// Private (webview-private/{pid}) once the pages' memory is saved as an object or
// when there is no `webview` folder; the `webview` folder otherwise.
ProfileChoice choose_profile(const std::filesystem::path& home, const std::optional<boost::json::value>& page_memory,
                             std::uint32_t pid);

// True when a private profile's folder name is the id of a running desktop copy:
// two copies may share a data folder, and a live copy's open files delete fine here.
using LiveCopyTest = std::function<bool(std::string_view entry_name)>;
bool names_running_desktop_copy(std::string_view entry_name);

// One pass: deletes the old `webview` folder, then every entry of webview-private
// other than the current profile and those of running copies. Errors are ignored.
void clean_private_profiles(const std::filesystem::path& old_profile, const std::filesystem::path& private_dir,
                            const std::filesystem::path& current, const LiveCopyTest& live_copy);

// The clean-up thread's passes: at once, then 5, 20 and 60 seconds apart. `sleep`
// answers false when the program is stopping, which ends the passes.
void clean_profiles_in_passes(const std::function<void()>& pass,
                              const std::function<bool(std::chrono::seconds)>& sleep);

// "http://127.0.0.1:{port}{path}"
std::string dashboard_page_url(std::uint16_t port, std::string_view path);

// "WebKitGTK, which draws the window, couldn't start ({}). ..."
std::string web_view_failed_text(std::string_view error);

struct WebViewStart {
    std::filesystem::path home;
    std::uint16_t port = 0;
    std::string token;
    std::optional<boost::json::value> page_memory;
    std::uint32_t pid = 0;
    BrowserOpener browser;
    // Starts the clean-up thread with its body (a private profile only).
    std::function<void(std::function<void()>)> start_cleanup;
};

// Chooses and prepares the profile, starts the clean-up and opens the view at the
// start address with the session token; the reason text when the view can't start.
Status start_web_view(platform::ShellWindow& window, const WebViewStart& start);

}  // namespace vantrel::app
