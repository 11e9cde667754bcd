// The dashboard server's start and serving: the session token and the dashboard
// port that every layer checks against, and serve_dashboard, which binds 127.0.0.1,
// writes server.pid when the jobs are on and serves the router until it is stopped.
// Called by `vantrel serve` (app/bin/server_control) and the desktop program, each
// with the features the programs' wiring (app/bin/wiring) hands it.
#pragma once
#include "app/server/http.hpp"
#include "app/server/jobs.hpp"
#include "app/server/router.hpp"
#include "app/server/routes.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

class Runtime;

inline constexpr std::uint16_t kDefaultPort = 8770;
inline constexpr std::string_view kNoSecureToken =
    "Windows couldn't provide a secure random session token; refusing to serve.";

// 64 lower-case hexadecimal digits made once per process from 32 secure random
// bytes, or empty when the system gave none (then nothing is ever authorised).
const std::string& session_token();

// Builds the token from the random source's answer; logs the ERROR line on failure.
std::string make_session_token(const Result<std::string>& random32);

// VANTREL_PORT read afresh on every call; 8770 when unset or not a usable port.
std::uint16_t dashboard_port();
std::uint16_t parse_port(std::optional<std::string_view> value);

// VANTREL_NO_JOBS unset, empty or "0" means the jobs are on.
bool jobs_enabled();
bool jobs_switch(std::optional<std::string_view> value);

// The decimal process id, as server.pid holds it.
std::string pid_file_text();

// What a program serves beyond the server's own: the features' routes and screens,
// the whole run of each job (the registered work alone when empty) and the star map
// check the start-up warm-up begins with.
struct ServedFeatures {
    FeatureRoutes add_routes;
    JobRunner::Dispatch run_job;
    std::function<void()> check_star_map;
};

// Runs the whole start on the given runtime and serves until the runtime stops
// (SIGTERM, SIGINT or Runtime::stop). Returns an error when it could not start.
Status serve_dashboard(Runtime& runtime, const ServedFeatures& features);

// The HTTP side alone: binds 127.0.0.1 on the port, calls on_listening once the port
// is held, and serves the router until the runtime stops. Fails with the bind error.
Status serve_router(Runtime& runtime, std::uint16_t port, const Router& router,
                    const std::function<void()>& on_listening = {});

// Creates a runtime and runs serve_dashboard on it: the console's `serve`. Once
// serving ends it requests the shutdown, waits (kShutdownWait at most, from
// app/server/workers.hpp) for the runtime's tasks and the owned threads, logs
// those still running by name, and runs the shutdown steps.
Status run_dashboard_server(const ServedFeatures& features);

// The health probe, the status poll, page memory, the static files and the page
// copies' freshness poll: the shell's own routes, whose blocking work runs on the
// runtime's interface pool so that page loads never hold them up.
bool is_interface_route(std::string_view path);

// One request through both layers and the router, with blocking work run on the
// calling thread. The server does the same asynchronously; tests use this.
Response serve_request_now(const Router& router, Request request);

}  // namespace vantrel::app
