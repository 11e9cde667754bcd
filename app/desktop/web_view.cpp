#include "app/desktop/web_view.hpp"

#include "base/ascii.hpp"
#include "base/json_text.hpp"
#include "platform/process.hpp"

#include <fmt/format.h>

#include <charconv>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDashboardHost = "127.0.0.1";
constexpr std::string_view kDesktopProgram = "vantrel_desk";

// The pages' localStorage survives the throw-away profiles through the settings
// table: restored once per browsing session (never over a key the page has set),
// and sent to /ui/remember 300 ms after the last change, on load and on pagehide.
constexpr std::string_view kInitScriptTemplate = R"JS((() => {
  if (window.top !== window.self || location.hostname !== "127.0.0.1") return;
  const saved = @MEMORY@;
  try {
    if (sessionStorage.getItem("vantrel.restored") === null) {
      for (const key of Object.keys(saved)) {
        if (localStorage.getItem(key) === null) localStorage.setItem(key, saved[key]);
      }
      sessionStorage.setItem("vantrel.restored", "1");
    }
  } catch (e) {
    return;
  }
  let lastSent = null;
  let timer = null;
  const send = () => {
    let text;
    try {
      const all = {};
      for (let i = 0; i < localStorage.length; i++) {
        const key = localStorage.key(i);
        all[key] = localStorage.getItem(key);
      }
      text = JSON.stringify(all);
    } catch (e) {
      return;
    }
    if (text === lastSent) return;
    fetch("/ui/remember", {
      method: "POST",
      headers: {"Content-Type": "application/json"},
      body: text,
      keepalive: text.length < 60000,
    }).then((r) => { if (r.ok) lastSent = text; }, () => {});
  };
  const schedule = () => {
    clearTimeout(timer);
    timer = setTimeout(send, 300);
  };
  const proto = Storage.prototype;
  const setItem = proto.setItem;
  const removeItem = proto.removeItem;
  proto.setItem = function (key, value) {
    const result = setItem.call(this, key, value);
    if (this === localStorage) schedule();
    return result;
  };
  proto.removeItem = function (key) {
    const result = removeItem.call(this, key);
    if (this === localStorage) schedule();
    return result;
  };
  addEventListener("pagehide", send);
  addEventListener("load", send);
})();
)JS";

// The address part: after the scheme, up to the first "/", "?" or "#".
std::string_view address_part(std::string_view rest) { return rest.substr(0, rest.find_first_of("/?#")); }

bool is_object(const std::optional<boost::json::value>& v) { return v && v->is_object(); }

}  // namespace

std::string webview_init_script(const std::optional<boost::json::value>& page_memory) {
    const std::string memory = is_object(page_memory) ? json_compact(*page_memory) : std::string("{}");
    std::string script(kInitScriptTemplate);
    constexpr std::string_view kSlot = "@MEMORY@";
    script.replace(script.find(kSlot), kSlot.size(), memory);
    return script;
}

bool is_dashboard_url(std::string_view url, std::uint16_t port) {
    const std::string lower = ascii_lower(url);
    constexpr std::string_view kScheme = "http://";
    if (!std::string_view(lower).starts_with(kScheme)) return false;
    const std::string_view address = address_part(std::string_view(lower).substr(kScheme.size()));
    if (address.find('@') != std::string_view::npos) return false;
    const size_t colon = address.find(':');
    if (colon != 9) return false;
    const std::string_view host = address.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") return false;
    return address.substr(colon + 1) == fmt::format("{}", port);
}

bool is_external_web_url(std::string_view url) {
    const std::string lower = ascii_lower(url);
    std::string_view rest = lower;
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else
        return false;
    std::string_view address = address_part(rest);
    if (const size_t at = address.rfind('@'); at != std::string_view::npos) address.remove_prefix(at + 1);
    const std::string_view host = address.substr(0, address.find(':'));
    return !host.empty() && host != "127.0.0.1" && host != "localhost";
}

bool on_navigation(std::string_view url, std::uint16_t port, const BrowserOpener& browser) {
    if (is_dashboard_url(url, port) || url == "about:blank") return true;
    if (is_external_web_url(url) && browser) browser(std::string(url));
    return false;
}

bool on_new_window(std::string_view url, std::uint16_t port, const BrowserOpener& browser) {
    if (is_dashboard_url(url, port)) return true;
    if (is_external_web_url(url) && browser) browser(std::string(url));
    return false;
}

ProfileChoice choose_profile(const fs::path& home, const std::optional<boost::json::value>& page_memory,
                             std::uint32_t pid) {
    std::error_code ec;
    const fs::path old = home / kOldProfileFolder;
    if (is_object(page_memory) || !fs::exists(old, ec))
        return {home / kPrivateProfilesFolder / fmt::format("{}", pid), true};
    return {old, false};
}

bool names_running_desktop_copy(std::string_view entry_name) {
    std::uint32_t pid = 0;
    auto [end, ec] = std::from_chars(entry_name.data(), entry_name.data() + entry_name.size(), pid);
    if (ec != std::errc{} || end != entry_name.data() + entry_name.size() || pid == 0) return false;
    const std::string exe = fs::path(platform::process_executable_path(pid)).filename().string();
    // A program replaced while it runs reads "vantrel_desk (deleted)".
    return ascii_lower(exe).starts_with(kDesktopProgram);
}

void clean_private_profiles(const fs::path& old_profile, const fs::path& private_dir, const fs::path& current,
                            const LiveCopyTest& live_copy) {
    std::error_code ec;
    fs::remove_all(old_profile, ec);
    fs::directory_iterator it(private_dir, ec);
    if (ec) return;
    for (const auto& entry : it) {
        if (entry.path() == current) continue;
        if (live_copy && live_copy(entry.path().filename().string())) continue;
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

void clean_profiles_in_passes(const std::function<void()>& pass,
                              const std::function<bool(std::chrono::seconds)>& sleep) {
    // Other copies' profiles may still be in use for a while after they exit.
    constexpr std::chrono::seconds kPauses[] = {std::chrono::seconds(5), std::chrono::seconds(20),
                                                std::chrono::seconds(60)};
    pass();
    for (auto pause : kPauses) {
        if (!sleep(pause)) return;
        pass();
    }
}

std::string dashboard_page_url(std::uint16_t port, std::string_view path) {
    return fmt::format("http://{}:{}{}", kDashboardHost, port, path);
}

std::string web_view_failed_text(std::string_view error) {
    return fmt::format(
        "WebKitGTK, which draws the window, couldn't start ({}). Install the WebKitGTK 4.1 package "
        "(libwebkit2gtk-4.1-0), then open Vantrel again.",
        error);
}

Status start_web_view(platform::ShellWindow& window, const WebViewStart& start) {
    const ProfileChoice profile = choose_profile(start.home, start.page_memory, start.pid);
    if (profile.private_profile) {
        // A folder left by an earlier process with the same id is not ours to reuse.
        std::error_code ec;
        fs::remove_all(profile.folder, ec);
        fs::create_directories(profile.folder, ec);
        if (start.start_cleanup) {
            start.start_cleanup([old = start.home / kOldProfileFolder, dir = start.home / kPrivateProfilesFolder,
                                 current = profile.folder] {
                clean_private_profiles(old, dir, current, names_running_desktop_copy);
            });
        }
    }
    const std::uint16_t port = start.port;
    const BrowserOpener browser = start.browser;
    platform::WebViewSpec spec{
        .data_dir = profile.folder,
        .cache_dir = profile.folder / "cache",
        .init_script = webview_init_script(start.page_memory),
        .start_url = dashboard_page_url(port, "/?k=" + start.token),
        .allow_navigation = [port, browser](const std::string& url) { return on_navigation(url, port, browser); },
        .allow_new_window = [port, browser](const std::string& url) { return on_new_window(url, port, browser); },
    };
    if (auto opened = window.open_web_view(spec); !opened) return fail(web_view_failed_text(opened.error().text));
    return ok();
}

}  // namespace vantrel::app
