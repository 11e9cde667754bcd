/*
 * Connects the home page's requests to their handlers and gives the notifier job its work, in one
 * call made while the routes are built.
 */
#include "app/notices/home_routes.hpp"

#include "app/notices/attention.hpp"
#include "app/notices/home_page.hpp"
#include "app/notices/notifier.hpp"
#include "app/pagekit/handler_frame.hpp"

#include <optional>
#include <string_view>

namespace vantrel::app {

void add_home_routes(Router& router, ScreenTable& screens) {
    screens.add("dashboard", [](const ScreenRequest& request) {
        std::optional<std::string_view> range;
        // The range is a view into the request's query, so it must be used before the request
        // ends; without the parameter it stays unset.
        if (auto it = request.query.find("range"); it != request.query.end()) range = it->second;
        return attention_panel_render(range);
    });
    router.post("/command/read", [](Request, const ServerState&) -> Reply {
        return save_then_redirect("/", [] {
            auto marked = mark_attention_read();
            return marked ? ActionOutcome::success(std::move(*marked)) : ActionOutcome::failure(marked.error().text);
        });
    });
    install_notifier();
}

}  // namespace vantrel::app
