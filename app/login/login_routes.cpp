/*
 * Serves the login page in two ways: GET gives a fixed text, while POST reads the form and runs
 * run_login_flow inside a blocking reply. Both put their content into the same shell page. Once
 * the form has been read, a failed start still gives a page, with its details in the log.
 */
#include "app/login/login_routes.hpp"

#include "app/login/login_flow.hpp"
#include "app/login/sso_callback.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/shell/page_frame.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::app {

namespace {

// The content is finished HTML, so callers must escape outside text first, as the panels of
// run_login_flow do.
Response login_page(const ServerState& state, std::string_view content) {
    return shell_page_render(state, "login", "/access", std::nullopt, std::nullopt, std::nullopt, content);
}

// A GET never starts a login, so a link or a prefetch can't open the EVE page.
Reply login_page_handler(Request, const ServerState& state) {
    const std::string content = fmt::format(
        "<section class=\"panel\"><header><h2>Add a character</h2></header><div class=\"scroll\"><p>{}</p>"
        "<p><a class=\"btn sm\" href=\"/access\">Back to EVE access</a></p></div></section>",
        kLoginStartsFromAccessText);
    return login_page(state, content);
}

Reply login_start_handler(Request request, const ServerState& state) {
    auto form = read_form_input<LoginForm>(request);
    // The error is itself the reply to send, and no login has been started.
    if (!form) return std::move(form.error());
    // The task holds its own state and label, so it doesn't depend on this handler's parameters.
    return Reply::blocking([state, account = std::move(form->account)] {
        std::string content;
        try {
            auto panel = run_login_flow(account);
            if (panel) content = std::move(*panel);
            else core::log_error(kLoginLogTarget, "{}", panel.error().text);
        } catch (const std::exception& e) {
            core::log_error(kLoginLogTarget, "login start failed: {}", e.what());
        } catch (...) {
            core::log_error(kLoginLogTarget, "login start failed");
        }
        // Empty content marks a failed start, whether by a returned error or an exception.
        if (content.empty()) content = std::string(kLoginFailedToStartHtml);
        return login_page(state, content);
    });
}

}  // namespace

void add_login_routes(Router& router) {
    router.get("/login", login_page_handler);
    router.post("/login", login_start_handler);
}

}  // namespace vantrel::app
