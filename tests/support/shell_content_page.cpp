#include "tests/support/shell_content_page.hpp"

#include "app/pagekit/ui_routes.hpp"
#include "app/server/server.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/templates.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {

namespace json = boost::json;
using namespace std::chrono_literals;

std::string json_text_of(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

ShellContentPage::ShellContentPage(std::string content, std::string page_key, std::string path)
    : content_(std::move(content)) {
    app::Router router;
    app::add_ui_routes(router);
    router.get(path, [this, page_key, path](app::Request, const app::ServerState& state) -> app::Reply {
        return app::shell_page_render(state, page_key, path, std::nullopt, std::nullopt, std::nullopt, content_);
    });
    auto templates = app::load_shell_templates();
    if (!templates) {
        failure_ = templates.error().text;
        return;
    }
    auto state = std::make_shared<app::ServerState>();
    state->shell_templates = *templates;
    router.set_state(std::move(state));
    server_ = std::make_unique<ServedRouter>(std::move(router));
    if (!server_->listening()) failure_ = "the router is not listening";
}

ShellContentPage::~ShellContentPage() {
    server_.reset();
    EXPECT_EQ(app::join_owned_threads(std::chrono::steady_clock::now() + 10s), std::vector<std::string>{});
}

std::string ShellContentPage::origin() const { return fmt::format("http://127.0.0.1:{}", server_->port()); }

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
