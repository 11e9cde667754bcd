#include "tests/support/headless_browser.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace vantrel::test {

namespace fs = std::filesystem;
namespace json = boost::json;
namespace beast = boost::beast;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::optional<std::string> find_chromium() {
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (::access(p, X_OK) == 0) return std::string(p);
    return std::nullopt;
}

// How long a browser may go without a sign of life (any message from it, an
// answer to a probe) before a wait takes it for stopped, and how long any one
// wait lasts at most, past the caller's limit, while the browser lives: a page
// that answers probes but never what was asked (a sign that never comes) still
// ends the wait, well inside a test's own limit.
constexpr auto kSilentBrowser = 90s;
constexpr auto kLongestWait = 4min;
// The same for a browser starting, from its process's start to its page's DevTools.
constexpr auto kLongestStart = 2min;
// Past the caller's limit, a quiet page is asked something cheap this often.
constexpr auto kProbeEvery = 5s;
// How often a wait looks whether the browser's process has ended (which also
// reads its output, so a chatty browser never blocks on a full pipe).
constexpr auto kLookEvery = 250ms;

// One websocket to a DevTools target. A read is always pending, so no read is
// ever cancelled (a cancelled websocket read leaves the stream unusable); the
// waits run the I/O context until what they wait for has arrived or the
// browser is found stopped.
class DevToolsConnection {
public:
    // Why the browser's process is gone, once it is; set before any wait.
    std::function<std::optional<std::string>()> ended = [] { return std::optional<std::string>(); };

    bool open(std::uint16_t port, const std::string& path, std::chrono::milliseconds limit, std::string& error) {
        beast::error_code ec;
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
        beast::get_lowest_layer(ws_).socket().connect(ep, ec);
        if (ec) {
            error = "devtools connect: " + ec.message();
            return false;
        }
        ws_.read_message_max(256u << 20);
        bool done = false;
        ws_.async_handshake("127.0.0.1:" + std::to_string(port), path, [&](beast::error_code e) {
            ec = e;
            done = true;
        });
        const auto deadline = Clock::now() + limit;
        while (!done && Clock::now() < deadline) ioc_.run_one_for(deadline - Clock::now());
        if (!done || ec) {
            error = "devtools handshake: " + (done ? ec.message() : std::string("timed out"));
            return false;
        }
        last_heard_ = Clock::now();
        start_read();
        return true;
    }

    std::optional<json::object> call(std::string_view method, json::object params, std::chrono::milliseconds limit,
                                     std::string& error) {
        const int64_t id = send(method, std::move(params));
        std::string why;
        if (!wait([&] { return replies_.count(id) > 0; }, limit, why)) {
            error = std::string(method) + ": " + why;
            return std::nullopt;
        }
        json::object reply = std::move(replies_[id]);
        replies_.erase(id);
        if (auto* e = reply.if_contains("error")) {
            error = std::string(method) + ": " + json::serialize(*e);
            return std::nullopt;
        }
        if (auto* r = reply.if_contains("result"); r && r->is_object()) return r->get_object();
        return json::object{};
    }

    // Waits until `done` holds. `expected` is as long as a browser on an idle
    // machine could need; on a busy machine it may need far longer, so past it
    // the wait goes on while the browser shows it lives: its page is asked
    // something cheap whenever it has been quiet a while, and the wait fails
    // only once it has said nothing at all for kSilentBrowser, or after
    // kLongestWait (or `expected`, if longer) in all. A lost connection, an
    // ended browser or a crashed page fail it at once. False with `why`.
    bool wait(const std::function<bool()>& done, Clock::duration expected, std::string& why) {
        const auto start = Clock::now();
        const auto calm = start + expected, last = start + std::max<Clock::duration>(expected, kLongestWait);
        auto look = start;
        while (!done()) {
            auto now = Clock::now();
            if (now >= look) {
                if (auto gone = ended()) {
                    why = *gone;
                    return false;
                }
                look = now + kLookEvery;
            }
            if (crashed_) {
                why = "the page crashed";
                return false;
            }
            if (broken_) {
                // The browser ending closes the connection: say how it ended, once it has.
                for (int i = 0; i < 20; ++i, std::this_thread::sleep_for(100ms))
                    if (auto gone = ended()) {
                        why = "connection lost, " + *gone;
                        return false;
                    }
                why = "connection lost";
                return false;
            }
            const auto heard = std::max(last_heard_, start);
            if (now >= calm) {
                if (now - heard >= kSilentBrowser) {
                    why = "the browser said nothing for " + seconds(now - heard) + " (stopped)";
                    return false;
                }
                if (now - std::max(heard, last_probe_) >= kProbeEvery) {
                    // Answered once the page's main thread is free again: a busy page answers late, a stopped one never.
                    probes_.insert(send("Runtime.evaluate", {{"expression", "0"}}));
                    last_probe_ = now;
                }
            }
            if (now >= last) {
                why = "no answer in " + seconds(now - start) + ", though the browser still answers";
                return false;
            }
            ioc_.run_one_for(std::min({look, last, now + kProbeEvery}) - now);
        }
        return true;
    }

    // Runs the I/O context until `done` holds or the time is up (no patience: a
    // fixed span, as pump() reads events for).
    bool run_until(const std::function<bool()>& done, Clock::time_point deadline) {
        while (!done()) {
            if (broken_) return false;
            const auto now = Clock::now();
            if (now >= deadline) return false;
            ioc_.run_one_for(std::min<Clock::duration>(deadline - now, kLookEvery));
            (void)ended();   // reads the browser's output meanwhile
        }
        return true;
    }

    const std::vector<json::object>& events() const { return events_; }

    void close() {
        busy_.reset();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
        ioc_.restart();
        ioc_.poll();
    }

private:
    static std::string seconds(Clock::duration d) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
    }
    // Queues a command; its id.
    int64_t send(std::string_view method, json::object params) {
        const int64_t id = next_id_++;
        json::object msg{{"id", id}, {"method", method}, {"params", std::move(params)}};
        writes_.push_back(std::make_shared<std::string>(json::serialize(msg)));
        if (writes_.size() == 1) start_write();
        return id;
    }
    void start_read() {
        ws_.async_read(buf_, [this](beast::error_code ec, size_t) {
            if (ec) {
                broken_ = true;
                return;
            }
            last_heard_ = Clock::now();
            std::string text = beast::buffers_to_string(buf_.data());
            buf_.consume(buf_.size());
            boost::system::error_code pec;
            json::value v = json::parse(text, pec);
            if (!pec && v.is_object()) {
                json::object& o = v.get_object();
                if (auto* id = o.if_contains("id"); id && id->is_int64()) {
                    if (!probes_.erase(id->get_int64())) replies_[id->get_int64()] = std::move(o);
                } else {
                    const json::value* m = o.if_contains("method");
                    if (m && m->is_string() && m->get_string() == "Inspector.targetCrashed") crashed_ = true;
                    events_.push_back(std::move(o));
                }
            }
            start_read();
        });
    }
    void start_write() {
        ws_.text(true);
        ws_.async_write(asio::buffer(*writes_.front()), [this](beast::error_code ec, size_t) {
            writes_.erase(writes_.begin());
            if (ec) {
                broken_ = true;
                return;
            }
            if (!writes_.empty()) start_write();
        });
    }

    asio::io_context ioc_;
    // Keeps the context from running dry between messages, so waits wait instead of spinning.
    asio::executor_work_guard<asio::io_context::executor_type> busy_ = asio::make_work_guard(ioc_);
    beast::websocket::stream<beast::tcp_stream> ws_{ioc_};
    beast::flat_buffer buf_;
    std::vector<std::shared_ptr<std::string>> writes_;
    std::map<int64_t, json::object> replies_;
    std::set<int64_t> probes_;   // sent by wait(); their answers are only a sign of life
    std::vector<json::object> events_;
    int64_t next_id_ = 1;
    bool broken_ = false, crashed_ = false;
    Clock::time_point last_heard_ = Clock::now(), last_probe_{};
};

namespace {

std::optional<std::pair<std::uint16_t, std::string>> read_active_port(const fs::path& file) {
    std::ifstream in(file);
    std::string port, path;
    if (!std::getline(in, port) || !std::getline(in, path)) return std::nullopt;
    int p = std::atoi(port.c_str());
    if (p <= 0 || p > 65535) return std::nullopt;
    return std::make_pair(static_cast<std::uint16_t>(p), path);
}

// GET of a DevTools page over HTTP/1.1; the browser keeps the connection open,
// so the answer ends at its length, not at a close.
std::optional<std::string> devtools_http_get(std::uint16_t port, const std::string& target,
                                             std::chrono::milliseconds limit) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    stream.socket().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return std::nullopt;
    beast::http::request<beast::http::empty_body> req{beast::http::verb::get, target, 11};
    req.set(beast::http::field::host, "127.0.0.1:" + std::to_string(port));
    beast::flat_buffer buf;
    beast::http::response<beast::http::string_body> res;
    bool done = false;
    beast::http::async_write(stream, req, [&](beast::error_code e, size_t) {
        if (e) {
            ec = e;
            done = true;
            return;
        }
        beast::http::async_read(stream, buf, res, [&](beast::error_code e2, size_t) {
            ec = e2;
            done = true;
        });
    });
    ioc.run_for(limit);
    if (!done || ec || res.result_int() != 200) return std::nullopt;
    return res.body();
}

// The websocket path of the browser's first page target.
std::optional<std::string> page_target_path(std::uint16_t port) {
    auto body = devtools_http_get(port, "/json/list", 5s);
    if (!body) return std::nullopt;
    boost::system::error_code ec;
    json::value v = json::parse(*body, ec);
    if (ec || !v.is_array()) return std::nullopt;
    for (const auto& t : v.get_array()) {
        const json::object* o = t.if_object();
        if (!o) continue;
        const json::value* type = o->if_contains("type");
        const json::value* url = o->if_contains("webSocketDebuggerUrl");
        if (!type || !url || !type->is_string() || type->get_string() != "page" || !url->is_string()) continue;
        std::string ws(url->get_string());
        auto slash = ws.find("/devtools/");
        if (slash != std::string::npos) return ws.substr(slash);
    }
    return std::nullopt;
}

}  // namespace

HeadlessBrowser::HeadlessBrowser(const std::string& chromium, const fs::path& profile_dir,
                                 std::chrono::milliseconds start_limit) {
    std::error_code ec;
    fs::remove_all(profile_dir, ec);
    fs::create_directories(profile_dir, ec);
    std::vector<std::string> argv = {
        chromium,
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-dev-shm-usage",
        // Nothing but the dashboard itself is ever looked up: the tests never reach outside.
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
        "--window-size=1440,900",
        "--remote-debugging-port=0",
        "--user-data-dir=" + profile_dir.string(),
        "about:blank",
    };
    // The sandbox refuses to run as root; anyone else keeps it.
    if (::geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
    process_ = std::make_unique<ChildProcess>(argv, std::map<std::string, std::optional<std::string>>{});
    if (!process_->started()) {
        error_ = "chromium did not start";
        return;
    }
    // A busy machine starts a browser slowly: past its limit the start waits on
    // while the process runs, and fails at once when it ends.
    const auto deadline = Clock::now() + std::max<std::chrono::milliseconds>(start_limit, kLongestStart);
    std::optional<std::pair<std::uint16_t, std::string>> active;
    std::optional<std::string> page;
    while (Clock::now() < deadline) {
        if (!active) active = read_active_port(profile_dir / "DevToolsActivePort");
        if (active) page = page_target_path(active->first);
        if (page) break;
        if (process_->wait(100ms)) {
            error_ = "chromium ended early: " + process_->err();
            return;
        }
    }
    if (!page) {
        error_ = "chromium's DevTools did not come up in " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLongestStart).count()) + " s";
        return;
    }
    auto conn = std::make_unique<DevToolsConnection>();
    if (!conn->open(active->first, *page,
                    std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                             std::chrono::milliseconds(10s)),
                    error_))
        return;
    // A wait ends as soon as the browser does, saying how and with the last of what it wrote.
    ChildProcess* process = process_.get();
    conn->ended = [process]() -> std::optional<std::string> {
        const auto status = process->wait(0ms);
        if (!status) return std::nullopt;
        const std::string err = process->err();
        return "chromium ended (status " + std::to_string(*status) + "): " +
               err.substr(err.size() > 2000 ? err.size() - 2000 : 0);
    };
    devtools_ = std::move(conn);
    // A crashed page is told as an event of this domain: a wait ends on it at once.
    if (!call("Inspector.enable")) devtools_.reset();
}

HeadlessBrowser::~HeadlessBrowser() {
    if (devtools_) devtools_->close();
    if (process_ && process_->started()) {
        process_->signal(SIGTERM);
        process_->wait(5s);   // the destructor of ChildProcess kills what is left
    }
}

std::optional<json::object> HeadlessBrowser::call(std::string_view method, json::object params,
                                                  std::chrono::milliseconds limit) {
    if (!devtools_) return std::nullopt;
    return devtools_->call(method, std::move(params), limit, error_);
}

std::optional<size_t> HeadlessBrowser::wait_for_event(std::string_view method, size_t since,
                                                      std::chrono::milliseconds limit) {
    if (!devtools_) return std::nullopt;
    std::optional<size_t> found;
    auto check = [&] {
        const auto& ev = devtools_->events();
        for (size_t i = since; i < ev.size(); ++i) {
            const json::value* m = ev[i].if_contains("method");
            if (m && m->is_string() && m->get_string() == method) {
                found = i;
                return true;
            }
        }
        return false;
    };
    std::string why;
    if (!devtools_->wait(check, limit, why)) error_ = std::string(method) + ": " + why;
    return found;
}

void HeadlessBrowser::pump(std::chrono::milliseconds duration) {
    if (devtools_) devtools_->run_until([] { return false; }, Clock::now() + duration);
}

bool HeadlessBrowser::watch_pages() {
    for (const char* domain : {"Runtime.enable", "Log.enable", "Network.enable", "Page.enable"})
        if (!call(domain)) return false;
    return call("Page.addScriptToEvaluateOnNewDocument",
                {{"source",
                  "window.__csp = []; document.addEventListener('securitypolicyviolation', "
                  "function (e) { window.__csp.push(e.violatedDirective + ' ' + e.blockedURI); });"}})
        .has_value();
}

namespace {

// The page's timers and requests as install_page_clock() describes them. The
// browser's own functions are taken before any script of the page runs, so the
// shell's timer bookkeeping (which a soft reload clears) never sees the test's
// waits, and a page that replaces setTimeout itself still leaves them working.
// A held timer gets an id far above the browser's own, so clearTimeout tells
// the two apart; one the page clears after its release is cleared as a real one.
constexpr std::string_view kPageClock = R"JS((() => {
  const realSet = window.setTimeout.bind(window);
  const realClear = window.clearTimeout.bind(window);
  const realFetch = window.fetch.bind(window);
  const turn = (ms) => new Promise((r) => realSet(r, ms || 0));
  let held = false, now = 0, ids = 0;
  const due = new Map();     // held id -> { at, fn, args }
  const moved = new Map();   // held id -> the real timer it became on release
  const run = (t) => {
    try {
      t.fn.apply(window, t.args);
    } catch (e) {
      realSet(() => { throw e; }, 0);   // reported as the page's own uncaught error
    }
  };
  window.setTimeout = function (fn, ms, ...args) {
    const delay = Number(ms) || 0;
    if (!held || !(delay > 0) || typeof fn !== "function") return realSet(fn, ms, ...args);
    const id = 1e9 + ++ids;
    due.set(id, { at: now + delay, fn: fn, args: args });
    return id;
  };
  window.clearTimeout = function (id) {
    if (due.delete(id)) return;
    if (moved.has(id)) {
      realClear(moved.get(id));
      moved.delete(id);
      return;
    }
    realClear(id);
  };
  // Fires the held timers due by `until` one at a time, earliest first (in the
  // order set when due together), each followed by a turn of the real event
  // loop so what it started (promise steps, timers of no delay) runs before the next.
  const fire = async (until) => {
    let fired = 0;
    for (;;) {
      let first = null;
      for (const entry of due) if (entry[1].at <= until && (!first || entry[1].at < first[1].at)) first = entry;
      if (!first) return fired;
      due.delete(first[0]);
      now = first[1].at;
      run(first[1]);
      ++fired;
      await turn();
    }
  };
  window.__clock = {
    hold() { held = true; },
    async advance(ms) {
      const end = now + ms;
      const fired = await fire(end);
      now = end;
      return fired;
    },
    async next() {
      if (due.size === 0) return null;
      const step = Math.min(...Array.from(due.values(), (t) => t.at)) - now;
      await this.advance(step);
      return step;
    },
    release() {
      held = false;
      for (const [id, t] of due)
        moved.set(id, realSet(() => { moved.delete(id); run(t); }, Math.max(0, t.at - now)));
      due.clear();
    },
    // Bounded generously: only a wait that fails takes the whole of it.
    async until(check, limit) {
      const end = performance.now() + (limit || 60000);
      while (!check()) {
        if (performance.now() > end) return false;
        await turn(20);
      }
      return true;
    },
  };
  // A request counts until its answer is read, and a turn longer, so the page's
  // own steps on the answer (registered after the watch's) have run by then.
  const fetches = { sent: [], busy: 0 };
  window.fetch = function (input, init) {
    fetches.sent.push(String(input && typeof input === "object" && "url" in input ? input.url : input));
    fetches.busy++;
    let p;
    try {
      p = realFetch(input, init);
    } catch (e) {
      fetches.busy--;
      throw e;
    }
    p.then((res) => res.clone().text()).catch(() => {}).finally(() => realSet(() => fetches.busy--, 0));
    return p;
  };
  fetches.settled = async (limit) => {
    const end = performance.now() + (limit || 60000);
    for (let calm = 0; calm < 2;) {
      if (performance.now() > end) return false;
      await turn(fetches.busy === 0 ? 0 : 10);
      calm = fetches.busy === 0 ? calm + 1 : 0;
    }
    return true;
  };
  window.__fetches = fetches;
})();)JS";

}  // namespace

bool HeadlessBrowser::install_page_clock() {
    return call("Page.addScriptToEvaluateOnNewDocument", {{"source", std::string(kPageClock)}}).has_value();
}

bool HeadlessBrowser::navigate(const std::string& url, std::chrono::milliseconds limit) {
    const size_t since = events().size();
    if (!call("Page.navigate", {{"url", url}}, limit)) return false;
    if (!wait_for_event("Page.loadEventFired", since, limit)) {
        error_ = "no load event for " + url + " (" + error_ + ")";
        return false;
    }
    return true;
}

std::optional<std::string> HeadlessBrowser::evaluate(const std::string& expression, std::chrono::milliseconds limit) {
    auto r = call("Runtime.evaluate",
                  {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, limit);
    if (!r) return std::nullopt;
    if (auto* ex = r->if_contains("exceptionDetails")) {
        error_ = "evaluate threw: " + json::serialize(*ex);
        return std::nullopt;
    }
    const json::value* result = r->if_contains("result");
    if (!result || !result->is_object()) return std::nullopt;
    const json::value* value = result->get_object().if_contains("value");
    return value ? json::serialize(*value) : std::string("null");
}

const std::vector<json::object>& HeadlessBrowser::events() const {
    static const std::vector<json::object> none;
    return devtools_ ? devtools_->events() : none;
}

}  // namespace vantrel::test
