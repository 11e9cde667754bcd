// The route table's machinery: methods and path patterns mapped to handlers, the
// 404, 405 (with Allow), 400 (bad path parameter) and HEAD answers, and the
// catch-all that keeps one failing handler from ending the process.
// build_router() (app/server/routes.hpp) fills one Router at start; the server serves it.
//
// Registering routes from a module:
//   - declare `void add_<module>_routes(Router& router, ScreenTable& screens);` in the
//     module's header (without the table when it has no screens) and call it from
//     add_feature_routes() in app/bin/wiring.cpp (one line, order is cosmetic:
//     matching never depends on the order of registration);
//   - inside, call router.get(...) / router.post(...) for each path and
//     screens.add(key, renderer) for each screen its pages render;
//   - patterns are literal paths; a segment "{name}" captures one non-empty path
//     segment as text, "{name:i64}" one that must read as a signed 64-bit decimal
//     number (else the router answers 400 before the handler runs);
//   - the screen paths of the page table are registered with add_screen_routes()
//     (app/server/routes.hpp), given the one page handler; a feature's screens go
//     into the table (app/pagekit/screens.hpp) the dispatcher renders them from.
//
// Handlers run on the server's I/O threads and must not block there. A handler that
// needs the database, files or a long ESI read answers Reply::blocking(...): the
// closure then runs on the blocking-task pool (app/runtime.hpp) and the I/O thread
// carries on with other connections until it is done.
#pragma once
#include "app/server/http.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vantrel::app {

// The compiled shell template environment; defined by the shell module.
class ShellTemplates;

// What every handler shares: read-only after start, handed out by reference count.
struct ServerState {
    std::shared_ptr<const ShellTemplates> shell_templates;   // null until the shell exists
};

// A handler's answer: either ready now, or work for the blocking-task pool that
// produces it. Exceptions thrown by either are caught by the router (500, logged).
class Reply {
public:
    using Work = std::function<Response()>;

    Reply(Response response) : value_(std::move(response)) {}   // NOLINT: implicit on purpose
    static Reply blocking(Work work) { return Reply(std::move(work)); }

    bool is_blocking() const { return std::holds_alternative<Work>(value_); }
    Response& response() { return std::get<Response>(value_); }
    Work& work() { return std::get<Work>(value_); }

private:
    explicit Reply(Work work) : value_(std::move(work)) {}
    std::variant<Response, Work> value_;
};

// The request is the handler's own: move what a blocking closure needs into it.
using Handler = std::function<Reply(Request request, const ServerState& state)>;

class Router {
public:
    Router();

    // GET also answers HEAD, with the GET answer's headers and no body.
    void get(std::string_view pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
    void post(std::string_view pattern, Handler handler) { add("POST", pattern, std::move(handler)); }
    void add(std::string_view method, std::string_view pattern, Handler handler);

    void set_state(std::shared_ptr<const ServerState> state) { state_ = std::move(state); }
    const ServerState& state() const { return *state_; }

    // Matches the request's path (never its query) and calls the handler, or answers
    // 404 (empty body), 405 with Allow, or 400 for a parameter that does not parse.
    // A handler that throws gets 500 with an empty body and one ERROR line.
    // A HEAD request comes back as the GET answer; the server drops the body.
    Reply dispatch(Request request) const;

    // Every registered method and pattern, in registration order (for tests and checks).
    std::vector<std::pair<std::string, std::string>> routes() const;

private:
    struct Segment {
        enum class Kind { Literal, Text, Int } kind;
        std::string text;   // the literal, or the parameter's name
    };
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<Segment> segments;
        bool literal = true;
        Handler handler;
    };
    struct Match {
        const Route* route = nullptr;
        std::vector<PathParam> params;
        bool bad_param = false;
    };

    static bool match_segments(const Route& route, std::string_view path, Match& out);

    std::vector<Route> routes_;
    std::unordered_map<std::string, std::vector<size_t>> literal_;   // path -> routes
    std::vector<size_t> patterned_;
    std::shared_ptr<const ServerState> state_;
};

// Runs a Reply to its Response on the calling thread (tests, and callers that are
// themselves on a blocking thread). Exceptions become 500 like in the router.
Response finish_now(Reply reply);

}  // namespace vantrel::app
