#include "app/server/server.hpp"

#include "app/pagekit/forms.hpp"
#include "app/pagekit/page_cache.hpp"

#include "app/server/jobs.hpp"
#include "app/server/request_layers.hpp"
#include "app/server/routes.hpp"
#include "app/server/runtime.hpp"
#include "app/server/warmup.hpp"
#include "app/server/work_pool.hpp"
#include "app/server/workers.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "base/encoding.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "base/utf8.hpp"
#include "platform/process.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::app {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kLogTarget = "vantrel";
// The largest body any route reads; bigger posts are turned away by the parser.
constexpr std::uint64_t kBodyLimit = 2'097'152;
// A kept-alive connection that stays silent this long is closed.
constexpr auto kIdleTimeout = std::chrono::seconds(60);

// An environment value that is set and valid text; anything else reads as unset.
std::optional<std::string_view> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    std::string_view s(v);
    if (!is_valid_utf8(s)) return std::nullopt;
    return s;
}

struct Started {
    std::string key;
    std::string method;
    std::chrono::steady_clock::time_point start;
};

std::uint64_t elapsed_ms(const Started& s) {
    auto d = std::chrono::steady_clock::now() - s.start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void finish(const Started& s, Response& res) {
    timing_done(s.method, s.key, res, elapsed_ms(s));
    security_headers(res);
}

Response internal_error(std::string_view what) {
    core::log_error(kLogTarget, "request failed: {}", what);
    Response r = empty_response(500);
    security_headers(r);
    return r;
}

Request from_wire(bhttp::request<bhttp::string_body>&& in) {
    Request r = Request::make(std::string(in.method_string()), std::string(in.target()));
    for (const auto& f : in) r.headers.add(f.name_string(), f.value());
    r.body = std::move(in.body());
    return r;
}

bhttp::response<bhttp::string_body> to_wire(Response&& res, unsigned version, bool keep_alive, bool head) {
    bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(res.status), version};
    for (const auto& [name, value] : res.headers.fields()) out.insert(name, value);
    const auto size = res.body.size();
    if (!head) out.body() = std::move(res.body);
    // A HEAD answer keeps the GET answer's length and sends no body.
    out.content_length(size);
    out.keep_alive(keep_alive);
    return out;
}

// Runs the work on a pool thread, marked busy so that the shutdown knows it waits
// for it, and completes on the connection's own executor.
template <class Token>
auto run_work(WorkPool& pool, Runtime& runtime, std::string what, Reply::Work work, Token&& token) {
    return asio::async_initiate<Token, void(Response)>(
        [&pool, &runtime](auto handler, std::string what, Reply::Work work) {
            auto back = asio::prefer(asio::get_associated_executor(handler),
                                     asio::execution::outstanding_work.tracked);
            pool.post([&runtime, handler = std::move(handler), back = std::move(back), what = std::move(what),
                       work = std::move(work)]() mutable {
                Response res;
                try {
                    auto mark = runtime.busy(std::move(what));
                    res = work();
                } catch (const std::exception& e) {
                    res = internal_error(e.what());
                } catch (...) {
                    res = internal_error("unknown exception");
                }
                asio::post(back, [handler = std::move(handler), res = std::move(res)]() mutable {
                    std::move(handler)(std::move(res));
                });
            });
        },
        token, std::move(what), std::move(work));
}

// The parts of a request that run on the I/O thread. Nothing here may throw into the
// coroutine: the layers and the router catch what they call.
struct Prepared {
    std::optional<Response> done;   // answered without blocking work
    Reply::Work work;               // else the work for a blocking pool
    bool interface = false;         // the work belongs on the interface pool
    std::string what;               // "GET /market": the work's name while it runs
    Started started;
};

Response finish_or_fail(const Started& s, Response res) {
    try {
        finish(s, res);
        return res;
    } catch (const std::exception& e) {
        return internal_error(e.what());
    } catch (...) {
        return internal_error("unknown exception");
    }
}

Prepared prepare(const Router& router, Request request) {
    Prepared p;
    try {
        if (auto refusal = session_gate(request, session_token(), dashboard_port())) {
            security_headers(*refusal);
            p.done = std::move(*refusal);
            return p;
        }
        p.started = Started{timing_key(request.path, request.query), request.method, std::chrono::steady_clock::now()};
        p.interface = is_interface_route(request.path);
        p.what = fmt::format("{} {}", request.method, request.path);
        Reply reply = router.dispatch(std::move(request));
        if (reply.is_blocking())
            p.work = std::move(reply.work());
        else
            p.done = finish_or_fail(p.started, std::move(reply.response()));
    } catch (const std::exception& e) {
        p.done = internal_error(e.what());
    } catch (...) {
        p.done = internal_error("unknown exception");
    }
    return p;
}

// The answer to a request whose body could not be read: refused by the session
// layer like any request, else the body reader's plain-text rejection.
Response body_rejection(const bhttp::request<bhttp::string_body>& head, const Error& error) {
    Request request = Request::make(std::string(head.method_string()), std::string(head.target()));
    for (const auto& f : head) request.headers.add(f.name_string(), f.value());
    Response res;
    if (auto refusal = session_gate(request, session_token(), dashboard_port()))
        res = std::move(*refusal);
    else
        res = plain_text(error.kind == ErrorKind::http ? static_cast<unsigned>(error.code) : 400, error.text);
    security_headers(res);
    return res;
}

// Reads and drops what the client is still sending (for a few seconds at most), so
// closing does not reset the connection before the client has read the answer.
asio::awaitable<void> drain_before_close(beast::tcp_stream& stream) {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(std::chrono::seconds(5));
    std::array<char, 65536> sink;
    for (std::size_t total = 0; total < (std::size_t(64) << 20);) {
        auto [ec, n] = co_await stream.async_read_some(asio::buffer(sink), asio::as_tuple(asio::use_awaitable));
        if (ec) break;
        total += n;
    }
}

asio::awaitable<void> write_plain_and_close(beast::tcp_stream& stream, unsigned status) {
    bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(status), 11};
    out.keep_alive(false);
    out.prepare_payload();
    stream.expires_after(std::chrono::seconds(5));
    co_await bhttp::async_write(stream, out, asio::as_tuple(asio::use_awaitable));
}

asio::awaitable<void> connection(beast::tcp_stream stream, const Router& router, Runtime& runtime) {
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.body_limit(kBodyLimit);
        stream.expires_after(kIdleTimeout);
        auto [ec, n] = co_await bhttp::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
        (void)n;
        if (ec == bhttp::error::body_limit || (ec && parser.is_header_done() && !parser.is_done())) {
            // The body could not be read whole: the request is answered by the body
            // reader's rejection, after the session layer had its say.
            Response res = body_rejection(parser.get(), ec == bhttp::error::body_limit ? body_too_large()
                                                                                      : body_unreadable(ec.message()));
            auto out = to_wire(std::move(res), parser.get().version(), false, false);
            stream.expires_after(std::chrono::seconds(5));
            co_await bhttp::async_write(stream, out, asio::as_tuple(asio::use_awaitable));
            co_await drain_before_close(stream);
            break;
        }
        if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
            ec == asio::error::eof || ec == asio::error::operation_aborted)
            break;
        if (ec) {
            co_await write_plain_and_close(stream, 400);
            break;
        }
        auto wire = parser.release();
        const unsigned version = wire.version();
        const bool keep_alive = wire.keep_alive();
        const bool head = wire.method() == bhttp::verb::head;

        Prepared p = prepare(router, from_wire(std::move(wire)));
        Response res;
        if (p.done) {
            res = std::move(*p.done);
        } else {
            // Blocking work is guarded by the router; its answer comes back here.
            auto& pool = p.interface ? runtime.interface_pool() : runtime.blocking_pool();
            Response worked = co_await run_work(pool, runtime, std::move(p.what), std::move(p.work), asio::use_awaitable);
            res = finish_or_fail(p.started, std::move(worked));
        }
        auto out = to_wire(std::move(res), version, keep_alive, head);
        stream.expires_after(kIdleTimeout);
        auto [wec, wn] = co_await bhttp::async_write(stream, out, asio::as_tuple(asio::use_awaitable));
        (void)wn;
        if (wec || !keep_alive) break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

// One waiting connection, taken with accept4 so that its descriptor is closed on exec
// from the first instant (Asio's own accept leaves it inheritable).
beast::error_code accept_one(tcp::acceptor& acceptor, Runtime& runtime, std::optional<tcp::socket>& out) {
    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return beast::error_code(errno, boost::system::system_category());
    beast::error_code ec;
    out.emplace(runtime.next_io());
    out->assign(tcp::v4(), fd, ec);
    if (ec) {
        out.reset();
        ::close(fd);
    }
    return ec;
}

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, const Router& router, Runtime& runtime) {
    asio::steady_timer backoff(acceptor.get_executor());
    for (;;) {
        auto [waited] = co_await acceptor.async_wait(tcp::acceptor::wait_read, asio::as_tuple(asio::use_awaitable));
        if (waited == asio::error::operation_aborted) co_return;
        std::optional<tcp::socket> accepted;
        beast::error_code ec = waited ? waited : accept_one(acceptor, runtime, accepted);
        // Woken for a connection that was gone again before it could be taken.
        if (ec == asio::error::would_block || ec == asio::error::try_again || ec == asio::error::interrupted ||
            ec == asio::error::connection_aborted)
            continue;
        if (ec) {
            // Out of descriptors and the like: wait a moment rather than spin.
            core::log_warn(kLogTarget, "accept failed: {}", ec.message());
            backoff.expires_after(std::chrono::milliseconds(100));
            co_await backoff.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        tcp::socket& socket = *accepted;
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto exec = socket.get_executor();
        asio::co_spawn(exec, connection(beast::tcp_stream(std::move(socket)), router, runtime),
                       [](std::exception_ptr e) {
                           if (!e) return;
                           try {
                               std::rethrow_exception(e);
                           } catch (const std::exception& ex) {
                               core::log_error(kLogTarget, "connection failed: {}", ex.what());
                           } catch (...) {
                               core::log_error(kLogTarget, "connection failed: unknown exception");
                           }
                       });
    }
}

void write_pid_file() {
    std::filesystem::path dir;
    {
        auto cfg = core::config();
        dir = cfg->data_dir;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Ignored on failure: the server runs all the same, `stop` just cannot find it.
    (void)core::write_file_atomic(dir / "server.pid", pid_file_text());
}

// The jobs switch is decided by the caller so that server.pid and the jobs always
// agree; the warm-up runs either way.
void start_background_work(bool jobs_on, const ServedFeatures& features) {
    spawn_startup_warmup(features.check_star_map);
    if (jobs_on) spawn_jobs(features.run_job);
}

}  // namespace

bool is_interface_route(std::string_view path) {
    return path == kHealthPath || path == "/snap/fresh" || path.starts_with("/ui/") || path.starts_with("/static/");
}

std::string make_session_token(const Result<std::string>& random32) {
    if (!random32) {
        core::log_error(kLogTarget, "no secure random for the session token: {}", random32.error().text);
        return {};
    }
    std::string token;
    append_hex_lower(token, *random32);
    return token;
}

const std::string& session_token() {
    static const std::string token = make_session_token(core::secure_random_bytes(32));
    return token;
}

std::uint16_t parse_port(std::optional<std::string_view> value) {
    if (!value) return kDefaultPort;
    std::string_view v = *value;
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty() || v.find_first_not_of("0123456789") != std::string_view::npos) return kDefaultPort;
    unsigned port = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
    if (ec != std::errc{} || ptr != v.data() + v.size() || port > 65535) return kDefaultPort;
    // Port 0 would bind a random port whose Host header no check could accept.
    if (port == 0) return kDefaultPort;
    return static_cast<std::uint16_t>(port);
}

std::uint16_t dashboard_port() { return parse_port(env_text("VANTREL_PORT")); }

bool jobs_switch(std::optional<std::string_view> value) { return !value || value->empty() || *value == "0"; }

bool jobs_enabled() { return jobs_switch(env_text("VANTREL_NO_JOBS")); }

std::string pid_file_text() { return fmt::format("{}", platform::current_process_id()); }

Response serve_request_now(const Router& router, Request request) {
    const bool head = request.method == "HEAD";
    Prepared p = prepare(router, std::move(request));
    Response res = p.done ? std::move(*p.done) : finish_or_fail(p.started, finish_now(Reply::blocking(std::move(p.work))));
    if (head) res.body.clear();
    return res;
}

Status serve_router(Runtime& runtime, std::uint16_t port, const Router& router, const std::function<void()>& on_listening) {
    tcp::acceptor acceptor(runtime.io());
    beast::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    // This process starts other programs (the browser); none may inherit the listener,
    // or it would hold the port after Vantrel exits. Asio's open gives no such flag.
    if (const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP); fd < 0) {
        ec = beast::error_code(errno, boost::system::system_category());
    } else {
        acceptor.assign(endpoint.protocol(), fd, ec);
        if (ec) ::close(fd);
    }
    if (!ec) acceptor.non_blocking(true, ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail_os(ec.message(), ec.value());
    if (on_listening) on_listening();

    asio::co_spawn(runtime.io(), accept_loop(acceptor, router, runtime), [](std::exception_ptr e) {
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            core::log_error(kLogTarget, "accept loop ended: {}", ex.what());
        } catch (...) {
            core::log_error(kLogTarget, "accept loop ended: unknown exception");
        }
    });
    runtime.run();
    acceptor.close(ec);
    return ok();
}

Status serve_dashboard(Runtime& runtime, const ServedFeatures& features) {
    if (session_token().empty()) return fail(std::string(kNoSecureToken));
    const bool jobs_on = jobs_enabled();
    // Settings changed while a screen renders for a request make stored pages stale.
    install_page_cache_setting_hook();
    start_background_work(jobs_on, features);

    // Built before the bind so that a router that cannot be built never listens.
    auto router = build_router(features.add_routes);
    if (!router) {
        stop_jobs();
        return std::unexpected(router.error());
    }

    const std::uint16_t port = dashboard_port();
    Status served = serve_router(runtime, port, *router, [&] {
        // Only a server that holds the port may claim server.pid: a second start on a
        // taken port must not make `stop` end the wrong process.
        if (jobs_on) write_pid_file();
        core::log_info(kLogTarget, "Vantrel listening on http://127.0.0.1:{}/", port);
    });
    stop_jobs();
    return served;
}

Status run_dashboard_server(const ServedFeatures& features) {
    std::unique_ptr<Runtime> runtime;
    try {
        runtime = std::make_unique<Runtime>();
    } catch (const std::exception& e) {
        return fail(fmt::format("runtime: {}", e.what()));
    }
    Status served = serve_dashboard(*runtime, features);

    // However serving ended, the work it started ends before the program does, or is
    // named in the log once the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + kShutdownWait;
    if (runtime->shut_down(deadline).empty())
        runtime.reset();
    else
        (void)runtime.release();   // its destructor would wait for the tasks still running
    end_owned_work(deadline);
    return served;
}

}  // namespace vantrel::app
