/*
 * Keeps the route table and finds the handler for a request. Adding a route files its index under
 * the full path when the pattern is all literal, else in a list that is tried entry by entry.
 * Dispatch gathers the routes whose path fits and only then looks at the method, which is how it
 * tells 404 from 405. Handlers, and the blocking work they hand back, run inside one wrapper that
 * turns a throw into a logged 500. Dispatch holds pointers into the table, so routes and state
 * must be in place before requests arrive.
 */
#include "app/server/router.hpp"

#include "core/storage/logger.hpp"

#include <algorithm>
#include <charconv>
#include <exception>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel";

// Empty segments are kept: "/a/" gives "a" and "", so it differs from "/a", and "/" gives one
// empty segment. A path without a leading "/" gives none. The parts are views into `path` and must
// not outlive it.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.empty() || path.front() != '/') return parts;
    size_t start = 1;
    while (true) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The whole text must be consumed: "-5" passes, while "+5", "5x" and "9223372036854775808" (one
// past the largest value) do not.
bool reads_as_i64(std::string_view text) {
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty();
}

Response handler_failed(std::string_view method, std::string_view path, std::string_view what) {
    core::log_error(kLogTarget, "handler {} {} failed: {}", method, path, what);
    return empty_response(500);
}

// Exceptions stop here: one failing handler answers 500 and the server carries on.
template <class F>
Response guarded(std::string_view method, std::string_view path, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        return handler_failed(method, path, e.what());
    } catch (...) {
        return handler_failed(method, path, "unknown exception");
    }
}

}  // namespace

Router::Router() : state_(std::make_shared<ServerState>()) {}

void Router::add(std::string_view method, std::string_view pattern, Handler handler) {
    Route r;
    r.method = std::string(method);
    r.pattern = std::string(pattern);
    r.handler = std::move(handler);
    // "/item/{id:i64}" becomes the literal "item" and an Int segment named "id". One braced
    // segment is enough to make the whole route patterned.
    for (auto part : split_path(pattern)) {
        Segment s{Segment::Kind::Literal, std::string(part)};
        if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
            auto inner = part.substr(1, part.size() - 2);
            auto colon = inner.find(':');
            s.text = std::string(inner.substr(0, colon));
            s.kind = Segment::Kind::Text;
            if (colon != std::string_view::npos && inner.substr(colon + 1) == "i64") s.kind = Segment::Kind::Int;
            r.literal = false;
        }
        r.segments.push_back(std::move(s));
    }
    // Indices are stored, not pointers, because routes_ may move its elements as it grows.
    size_t index = routes_.size();
    if (r.literal)
        literal_[r.pattern].push_back(index);
    else
        patterned_.push_back(index);
    routes_.push_back(std::move(r));
}

bool Router::match_segments(const Route& route, std::string_view path, Match& out) {
    auto parts = split_path(path);
    if (parts.size() != route.segments.size()) return false;
    std::vector<PathParam> params;
    bool bad = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& seg = route.segments[i];
        if (seg.kind == Segment::Kind::Literal) {
            if (parts[i] != seg.text) return false;
            continue;
        }
        // "/item/" therefore does not fit "/item/{id}".
        if (parts[i].empty()) return false;
        // A number that does not parse still counts as a path match, so dispatch can answer 400
        // instead of 404. The loop goes on because a later literal may yet rule the route out.
        if (seg.kind == Segment::Kind::Int && !reads_as_i64(parts[i])) bad = true;
        params.push_back({seg.text, std::string(parts[i])});
    }
    out.route = &route;
    out.params = std::move(params);
    out.bad_param = bad;
    return true;
}

Reply Router::dispatch(Request request) const {
    const std::string_view method = request.method;
    const bool head = method == "HEAD";

    std::vector<Match> matches;
    // Literal routes go in first, so for the same method "/item/new" wins over "/item/{id}".
    if (auto it = literal_.find(request.path); it != literal_.end())
        for (size_t i : it->second) matches.push_back(Match{&routes_[i], {}, false});
    for (size_t i : patterned_) {
        Match m;
        if (match_segments(routes_[i], request.path, m)) matches.push_back(std::move(m));
    }
    if (matches.empty()) return empty_response(404);

    auto serves = [&](const Route& r) { return r.method == method || (head && r.method == "GET"); };
    const Match* chosen = nullptr;
    bool saw_bad = false;
    for (const auto& m : matches) {
        if (!serves(*m.route)) continue;
        // A bad parameter only rules out this route; a later match, such as one taking the segment
        // as text, can still serve the request. 400 is left for when none does.
        if (m.bad_param) {
            saw_bad = true;
            continue;
        }
        chosen = &m;
        break;
    }
    if (!chosen) {
        if (saw_bad) return empty_response(400);
        std::vector<std::string_view> methods;
        auto add_method = [&](std::string_view m) {
            if (std::find(methods.begin(), methods.end(), m) == methods.end()) methods.push_back(m);
        };
        // With GET and POST on a path, a DELETE gets "GET, HEAD, POST"; add_method drops repeats
        // when several routes share a method.
        for (const auto& m : matches) {
            add_method(m.route->method);
            if (m.route->method == "GET") add_method("HEAD");
        }
        std::string allow;
        for (auto m : methods) {
            if (!allow.empty()) allow += ", ";
            allow += m;
        }
        Response r = empty_response(405);
        r.headers.set("allow", allow);
        return r;
    }

    request.params = chosen->params;
    const Route& route = *chosen->route;
    // `method` is a view into the request, which is moved into the handler below. The blocking
    // closure also outlives this call, so it needs strings of its own.
    std::string method_copy(method), path_copy = request.path;
    std::optional<Reply> reply;
    // guarded() deals in Response, so the Reply leaves through `reply`. If that is still empty the
    // handler threw, and `failed` holds the 500; otherwise `failed` is ignored.
    Response failed = guarded(method_copy, path_copy, [&]() -> Response {
        reply.emplace(route.handler(std::move(request), *state_));
        return {};
    });
    if (!reply) return failed;
    if (!reply->is_blocking()) return std::move(*reply);
    // The work runs after this call has returned, beyond the guard above, so it gets a guard of
    // its own.
    return Reply::blocking([work = std::move(reply->work()), method_copy, path_copy]() {
        return guarded(method_copy, path_copy, work);
    });
}

std::vector<std::pair<std::string, std::string>> Router::routes() const {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(routes_.size());
    for (const auto& r : routes_) out.emplace_back(r.method, r.pattern);
    return out;
}

Response finish_now(Reply reply) {
    if (!reply.is_blocking()) return std::move(reply.response());
    return guarded("-", "-", reply.work());
}

}  // namespace vantrel::app
