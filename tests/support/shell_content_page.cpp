/*
 * Serves one fixed piece of content inside the shell and turns a browser's recorded events into a
 * list of faults. The page object hands its content to the page server through a callback.
 * page_faults reads the events in order and sorts them by method name, using json_text_of so that
 * a missing member compares as empty text.
 */
#include "tests/support/shell_content_page.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace vantrel::test {

namespace json = boost::json;

std::string json_text_of(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// Only the x position varies. At 25 percent of a plot that starts at 100 and is 400 wide, the
// point is 100 + 25 / 100 * 400 = 200.
std::string chart_pointer_at(std::string_view charts, int n, double x_percent) {
    return fmt::format(
        "(function () {{ var ch = document.querySelectorAll('{}')[{}];"
        "  ch.scrollIntoView({{block: 'center'}});"
        "  var r = ch.querySelector('.chart-plot').getBoundingClientRect();"
        "  return [r.left + {} / 100 * r.width, r.top + r.height / 2]; }})()",
        charts, n, x_percent);
}

// The callback reads content_ through this on each load, so content_ must stay declared before
// server_: it is then built first and destroyed last.
ShellContentPage::ShellContentPage(std::string content, std::string page_key, std::string path)
    : content_(std::move(content)), server_(std::move(path), std::move(page_key), [this] { return content_; }) {}

std::vector<std::string> page_faults(const HeadlessBrowser& browser, const std::string& origin) {
    std::vector<std::string> faults;
    for (const auto& ev : browser.events()) {
        const std::string method = json_text_of(ev, "method");
        const json::object* params = ev.if_contains("params") ? ev.at("params").if_object() : nullptr;
        if (!params) continue;
        if (method == "Runtime.exceptionThrown") faults.push_back("exception: " + json::serialize(*params));
        if (method == "Runtime.consoleAPICalled" && json_text_of(*params, "type") != "log" &&
            json_text_of(*params, "type") != "info" && json_text_of(*params, "type") != "debug")
            faults.push_back("console: " + json::serialize(*params));
        if (method == "Log.entryAdded" && params->contains("entry")) {
            const json::object& entry = params->at("entry").as_object();
            // Errors from the network source are left out here, as responses are judged by status
            // below, where expected 404s can be excused.
            if (json_text_of(entry, "level") == "error" && json_text_of(entry, "source") != "network")
                faults.push_back("log: " + json::serialize(entry));
        }
        if (method == "Network.responseReceived" && params->contains("response")) {
            const json::object& r = params->at("response").as_object();
            const std::string url = json_text_of(r, "url");
            const int64_t status = r.at("status").to_number<int64_t>();
            if (!url.starts_with(origin) || status < 400) continue;
            const std::string path = url.substr(origin.size(), url.find('?') - origin.size());
            if (!(status == 404 && kShellPollsNotServed.count(path)))
                faults.push_back(fmt::format("answer {} for {}", status, url));
        }
        if (method == "Network.loadingFailed" && !(params->contains("canceled") && params->at("canceled") == true))
            faults.push_back("load failed: " + json::serialize(*params));
    }
    return faults;
}

}  // namespace vantrel::test
