#include "tests/support/shell_page_server.hpp"

#include "app/pagekit/ui_routes.hpp"
#include "app/server/workers.hpp"
#include "app/shell/page_frame.hpp"
#include "app/shell/templates.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

namespace vantrel::test {

ShellPageServer::ShellPageServer(std::string path, std::string page_key, std::function<std::string()> content) {
    app::Router router;
    app::add_ui_routes(router);
    router.get(path, [this, path, page_key, content = std::move(content)](app::Request,
                                                                        const app::ServerState& state) -> app::Reply {
        ++loads_;
        return app::shell_page_render(state, page_key, path, std::nullopt, std::nullopt, std::nullopt, content());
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

ShellPageServer::~ShellPageServer() {
    server_.reset();
    EXPECT_EQ(app::join_owned_threads(std::chrono::steady_clock::now() + std::chrono::seconds(10)),
              std::vector<std::string>{});
}

std::string ShellPageServer::origin() const {
    return server_ ? fmt::format("http://127.0.0.1:{}", server_->port()) : std::string();
}

}  // namespace vantrel::test
