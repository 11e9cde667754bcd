/*
 * Builds a served router that has the shell's routes and templates, and on top of it a server for
 * a single page. Each load of that page calls the content function on the server's side and raises
 * a counter. A failed start is kept as text in failure_, with server_ left null.
 */
#include "tests/support/shell_page_server.hpp"

#include "app/pagekit/ui_routes.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/templates.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {

std::expected<std::unique_ptr<ServedRouter>, std::string> serve_with_shell(app::Router router) {
    app::add_ui_routes(router);
    auto templates = app::load_shell_templates();
    if (!templates) return std::unexpected(templates.error().text);
    auto state = std::make_shared<app::ServerState>();
    state->shell_templates = *templates;
    // The state has to be in place before the router is moved into ServedRouter, which starts
    // serving in its constructor.
    router.set_state(std::move(state));
    auto server = std::make_unique<ServedRouter>(std::move(router));
    if (!server->listening()) return std::unexpected(std::string("the router is not listening"));
    return server;
}

ShellPageServer::ShellPageServer(std::string path, std::string page_key, std::function<std::string()> content) {
    app::Router router;
    router.get(path, [this, path, page_key, content = std::move(content)](app::Request,
                                                                        const app::ServerState& state) -> app::Reply {
        ++loads_;
        return app::shell_page_render(state, page_key, path, std::nullopt, std::nullopt, std::nullopt, content());
    });
    auto served = serve_with_shell(std::move(router));
    if (served) server_ = std::move(*served);
    else failure_ = served.error();
}

ShellPageServer::~ShellPageServer() {
    // The server goes first, so that no request can start more work while the threads are joined.
    // Names of threads still running after ten seconds fail the test.
    server_.reset();
    EXPECT_EQ(app::join_owned_threads(std::chrono::steady_clock::now() + std::chrono::seconds(10)),
              std::vector<std::string>{});
}

std::string ShellPageServer::origin() const {
    return server_ ? fmt::format("http://127.0.0.1:{}", server_->port()) : std::string();
}

}  // namespace vantrel::test
