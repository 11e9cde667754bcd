// For in-process route tests: a form POST or a GET through a router, finished
// at once, without sockets or the session layer.
#pragma once
#include "app/server/router.hpp"

#include <string>
#include <utility>

namespace vantrel::test {

inline app::Response post_form(const app::Router& router, std::string path, std::string body) {
    app::Request req = app::Request::make("POST", std::move(path));
    req.headers.set("content-type", "application/x-www-form-urlencoded");
    req.body = std::move(body);
    return app::finish_now(router.dispatch(std::move(req)));
}

}  // namespace vantrel::test
