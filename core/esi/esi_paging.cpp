#include "core/esi/esi_paging.hpp"

#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_store.hpp"
#include "base/json_text.hpp"
#include "base/ascii.hpp"
#include "core/storage/logger.hpp"
#include "core/esi/request_tracker.hpp"
#include "base/utf8.hpp"

#include <boost/json/detail/shared_resource.hpp>
#include <boost/json/memory_resource.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/storage_ptr.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <string>
#include <thread>
#include <utility>

// The memory of a joined book. A hub's order book is a few hundred thousand
// orders; copying each one out of its page into the result costs more than
// half of parsing them again, on one thread, and doubles the peak while it
// runs. Every page is parsed into an arena of its own where freeing is a no-op,
// so a value may move from one such arena into another as it is, as long as its
// arena stays alive. JoinedArenas keeps the pages' arenas alive, and the
// resource below tells Boost.JSON that values living there are at home in the
// joined array, which then takes them over without a copy.
namespace vantrel::core::paging_detail {

class JoinedArenas final : public boost::json::memory_resource {
public:
    // Values of pages that live elsewhere (memory that must really be freed)
    // are not adopted; Boost.JSON copies them in instead.
    void adopt(const boost::json::storage_ptr& page) {
        if (!page.is_deallocate_trivial()) return;
        if (!kept_.empty() && kept_.back().get() == page.get()) return;   // the page's own elements
        auto at = std::lower_bound(arenas_.begin(), arenas_.end(), page.get());
        if (at != arenas_.end() && *at == page.get()) return;
        arenas_.insert(at, page.get());
        kept_.push_back(page);
    }

private:
    void* do_allocate(std::size_t n, std::size_t align) override { return own_.allocate(n, align); }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const memory_resource& other) const noexcept override {
        return &other == this || std::binary_search(arenas_.begin(), arenas_.end(), &other);
    }

    boost::json::monotonic_resource own_;
    std::vector<const boost::json::memory_resource*> arenas_;   // sorted
    std::vector<boost::json::storage_ptr> kept_;
};

}  // namespace vantrel::core::paging_detail

// make_shared_resource wraps a resource in shared_resource_impl, which equals
// only itself; this one asks the JoinedArenas inside it.
template <>
class boost::json::detail::shared_resource_impl<vantrel::core::paging_detail::JoinedArenas> final
    : public boost::json::detail::shared_resource {
public:
    vantrel::core::paging_detail::JoinedArenas arenas;

private:
    void* do_allocate(std::size_t n, std::size_t align) override { return arenas.allocate(n, align); }
    void do_deallocate(void* p, std::size_t n, std::size_t align) override { arenas.deallocate(p, n, align); }
    bool do_is_equal(const memory_resource& other) const noexcept override { return arenas.is_equal(other); }
};

namespace vantrel::core {

namespace json = boost::json;

namespace {

// ---------------------------------------------------------------- pages

// X-Pages: a valid header value holding a signed 64-bit decimal number.
std::optional<int64_t> page_count(const HttpHeaders& headers) {
    auto text = headers.get("x-pages");
    if (!text || !is_header_value_text(*text)) return std::nullopt;
    return parse_decimal_i64(*text);
}

// The pages after the first, when the first reply announces them over an array.
std::optional<int64_t> more_pages(const EsiReply& first) {
    if (!first.json.is_array()) return std::nullopt;
    auto pages = page_count(first.headers);
    if (!pages || *pages < 2) return std::nullopt;
    return pages;
}

QueryPairs with_page(const QueryPairs& query, int64_t page) {
    QueryPairs q = query;
    q.emplace_back("page", std::to_string(page));
    return q;
}

void move_elements(json::value& page, json::array& out) {
    if (!page.is_array()) return;
    for (auto& element : page.as_array()) out.push_back(std::move(element));
}

// What the workers of one parallel read share: the next page to take, and
// whether one of them has failed. Once one has, the read fails whatever the
// others bring, so no worker takes another page: each request would only spend
// the error limit every feature shares.
struct PageCounter {
    std::atomic<int64_t> next{2};
    std::atomic<bool> failed{false};
    int64_t last = 0;

    std::optional<int64_t> take() {
        if (failed.load()) return std::nullopt;
        const int64_t page = next.fetch_add(1);
        if (page > last) return std::nullopt;
        return page;
    }
};

// One worker of a parallel read: pages taken from the shared counter until it
// passes the last one, or the first failure of any worker.
struct PageWorker {
    std::vector<std::pair<int64_t, json::value>> pages;
    std::optional<EsiError> failure;

    void run(const EsiClient& client, std::string_view path, const QueryPairs& query, PageCounter& counter) noexcept {
        try {
            while (auto page = counter.take()) {
                auto reply = esi_fetch(client, path, with_page(query, *page));
                if (!reply) {
                    failure = std::move(reply.error());
                    break;
                }
                pages.emplace_back(*page, std::move(reply->json));
            }
        } catch (const std::exception& e) {
            log_error(kEsiLogTarget, "Reading a page of {} failed: {}", path, e.what());
            failure = esi_failure_message(esi_normalize_path(path), e.what());
        } catch (...) {
            log_error(kEsiLogTarget, "Reading a page of {} failed", path);
            failure = esi_failure_message(esi_normalize_path(path), "a page read failed");
        }
        if (failure) counter.failed.store(true);
    }
};

// ---------------------------------------------------------------- senders

bool retried_status(int status, bool once) {
    if (status == 429) return true;
    return !once && (status == 502 || status == 503 || status == 504);
}

bool is_json_space_only(std::string_view body) {
    return body.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The attempts of one sender; gives the final reply or the failure. `sent` holds
// the headers of the last attempt, so a failure read from its reply can be redacted.
EsiResult<HttpResponse> send_change(const EsiClient& client, std::string_view method, const std::string& path,
                                    const json::value* body, const QueryPairs& query, bool once, HttpHeaders& sent) {
    const std::string body_text = body ? json_compact(*body) : std::string();
    for (uint32_t i = 0; i <= client.retries; ++i) {
        if (auto refused = esi_attempt_refused(path)) return std::unexpected(std::move(*refused));
        const bool last = i == client.retries;
        HttpRequest req = esi_http_request(client, method, path, query);
        req.fresh_connection = once;
        auto auth = esi_request_headers(client);
        if (!auth) return std::unexpected(std::move(auth.error()));
        for (const auto& h : auth->items()) req.headers.add(h.name, h.value);
        if (body) {
            req.headers.set("Content-Type", "application/json");
            req.body = body_text;
        }

        auto rsp = client.transport->http->send(req);
        sent = std::move(req.headers);
        if (rsp) {
            esi_rate_headers(rsp->headers);
            const double wait = esi_retry_wait(rsp->headers, i);
            if (!last && retried_status(rsp->status, once) && esi_wait_fits(wait)) {
                esi_pause(wait, "Retry-After");
                continue;
            }
            return std::move(*rsp);
        }
        // A lost reply to a change that must happen once may mean it happened:
        // the user decides whether to send it again, not the client.
        const double wait = std::ldexp(1.0, int(i));
        const Error& e = rsp.error();
        if (once || last || e.is_ours(kHttpInvalidRequest) || e.is_ours(kHttpShuttingDown) || !esi_wait_fits(wait))
            return std::unexpected(esi_redact_failure(esi_failure_new(0, path, rsp.error().text), sent));
        esi_sleep(wait);
    }
    return std::unexpected(esi_failure_message(path, "retries exhausted"));
}

// Sends a change and reads its final reply.
EsiResult<EsiSent> change(const EsiClient& client, std::string_view method, const std::string& path,
                          const json::value* body, const QueryPairs& query, bool once) {
    HttpHeaders sent;
    auto reply = send_change(client, method, path, body, query, once, sent);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->status == 204) return EsiSent{};
    auto read = esi_read_reply(*reply, path);
    if (!read) return std::unexpected(esi_redact_failure(std::move(read.error()), sent));
    return read;
}

// ---------------------------------------------------------------- names

bool is_not_found(const EsiResult<void>& r) { return !r && r.error().status == 404; }

void add_names(const json::value& reply, std::map<int64_t, std::string>& names) {
    if (!reply.is_array()) return;
    for (const auto& element : reply.as_array()) {
        if (!element.is_object()) continue;
        const auto& o = element.as_object();
        const auto* id = o.if_contains("id");
        const auto* name = o.if_contains("name");
        if (!id || !name || !name->is_string()) continue;
        int64_t key = 0;
        if (id->is_int64()) key = id->get_int64();
        else if (id->is_uint64() && id->get_uint64() <= uint64_t(INT64_MAX)) key = int64_t(id->get_uint64());
        else continue;
        names[key] = std::string(name->get_string());
    }
}

}  // namespace

// ---------------------------------------------------------------- reads

EsiResult<json::value> esi_get(const EsiClient& client, std::string_view path, const QueryPairs& query) {
    auto reply = TRY(esi_fetch(client, path, query));
    return std::move(reply.json);
}

json::value esi_join_pages(json::value first, std::vector<json::value> rest) {
    using Joined = json::detail::shared_resource_impl<paging_detail::JoinedArenas>;
    json::storage_ptr storage = json::make_shared_resource<paging_detail::JoinedArenas>();
    auto& arenas = static_cast<Joined*>(storage.get())->arenas;
    size_t total = 0;
    auto count = [&](const json::value& page) {
        if (!page.is_array()) return;
        arenas.adopt(page.storage());
        for (const auto& element : page.as_array()) arenas.adopt(element.storage());
        total += page.as_array().size();
    };
    count(first);
    for (const auto& page : rest) count(page);

    json::array out(storage);
    out.reserve(total);
    move_elements(first, out);
    for (auto& page : rest) move_elements(page, out);
    return json::value(std::move(out));
}

EsiResult<EsiReply> esi_get_pages(const EsiClient& client, std::string_view path, const QueryPairs& query) {
    EsiReply first = TRY(esi_fetch(client, path, query));
    const auto pages = more_pages(first);
    if (!pages) return first;

    std::vector<json::value> rest;
    rest.reserve(size_t(std::min<int64_t>(*pages - 1, 4096)));
    for (int64_t page = 2; page <= *pages; ++page) {
        auto reply = TRY(esi_fetch(client, path, with_page(query, page)));
        rest.push_back(std::move(reply.json));
    }
    first.json = esi_join_pages(std::move(first.json), std::move(rest));
    return first;
}

bool esi_pages_held(const EsiClient& client, std::string_view path, const QueryPairs& query) {
    auto pilot_key = esi_pilot_key(client);
    if (!pilot_key) return false;
    const std::string normalized = esi_normalize_path(path);
    const double now = esi_now();
    auto fresh = [&](const QueryPairs& q) {
        SharedReply hit = reply_memory().find(esi_reply_key(normalized, q, *pilot_key));
        return hit && hit->expires > now ? hit : nullptr;
    };
    const SharedReply first = fresh(query);
    if (!first) return false;
    const auto pages = page_count(first->headers);
    if (!pages || *pages < 2) return true;
    if (*pages > 4096) return false;
    for (int64_t page = 2; page <= *pages; ++page)
        if (!fresh(with_page(query, page))) return false;
    return true;
}

EsiResult<json::value> esi_get_paged(const EsiClient& client, std::string_view path, const QueryPairs& query) {
    auto reply = TRY(esi_get_pages(client, path, query));
    return std::move(reply.json);
}

EsiResult<json::value> esi_get_pages_parallel(const EsiClient& client, std::string_view path,
                                              const QueryPairs& query, size_t workers) {
    EsiReply first = TRY(esi_fetch(client, path, query));
    const auto pages = more_pages(first);
    if (!pages) return std::move(first.json);

    PageCounter counter;
    counter.last = *pages;
    const size_t wanted = size_t(std::clamp<int64_t>(int64_t(std::min<size_t>(workers, 1 << 16)), 1, counter.last - 1));
    const std::optional<EsiDeadline> deadline = esi_deadline();
    std::vector<PageWorker> crew(wanted);
    {
        std::vector<std::jthread> threads;
        threads.reserve(wanted);
        try {
            // New threads start with an empty tracker slot: pages 2 onwards are
            // always read as they are now, and only the caller's first page
            // decides whether the page it renders counts as stale. The caller's
            // deadline goes with them: the pages are its work.
            for (auto& worker : crew)
                threads.emplace_back([&client, path, &query, &counter, deadline, &worker] {
                    EsiDeadlineScope in_time(deadline);
                    worker.run(client, path, query, counter);
                });
        } catch (const std::exception& e) {
            log_warn(kEsiLogTarget, "Reading {} with {} threads: only {} started ({})", path, wanted, threads.size(),
                     e.what());
        }
        if (threads.empty()) {
            // Not even one thread: the caller's own thread reads the rest, as a
            // worker would, with its tracker set aside.
            TrackScope untracked(std::nullopt);
            crew.front().run(client, path, query, counter);
        }
    }

    // Sorted by reference: assigning a JSON value keeps the target's memory, so
    // sorting the values themselves would copy whole pages between arenas.
    std::vector<std::pair<int64_t, json::value*>> read;
    for (auto& worker : crew) {
        if (worker.failure) return std::unexpected(std::move(*worker.failure));
        for (auto& [page, value] : worker.pages) read.emplace_back(page, &value);
    }
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<json::value> rest;
    rest.reserve(read.size());
    for (auto& [page, value] : read) rest.push_back(std::move(*value));
    return esi_join_pages(std::move(first.json), std::move(rest));
}

// ---------------------------------------------------------------- senders

EsiResult<EsiSent> esi_read_reply(const HttpResponse& reply, std::string_view path) {
    const uint16_t status = uint16_t(std::clamp(reply.status, 0, 65535));
    if (reply.status >= 400) return std::unexpected(esi_failure_new(status, std::string(path), utf8_lossy(reply.body)));
    // ESI sometimes confirms a change with a 2xx and no body at all. The change
    // was made: calling that a failure would have the user send the mail again.
    if (reply.status >= 200 && reply.status < 300 && is_json_space_only(reply.body)) return EsiSent{};
    boost::system::error_code ec;
    json::value v = json::parse(reply.body, ec);
    if (ec) return std::unexpected(esi_failure_new(status, std::string(path), ec.message()));
    return EsiSent{std::move(v)};
}

EsiResult<EsiSent> esi_send_json(const EsiClient& client, std::string_view path_in, const json::value& body,
                                 const QueryPairs& query, bool once) {
    const std::string path = esi_normalize_path(path_in);
    return change(client, "POST", path, &body, query, once);
}

EsiResult<EsiSent> esi_post_json(const EsiClient& client, std::string_view path, const json::value& body,
                                 const QueryPairs& query) {
    return esi_send_json(client, path, body, query, false);
}

EsiResult<EsiSent> esi_post_json_once(const EsiClient& client, std::string_view path, const json::value& body,
                                      const QueryPairs& query) {
    return esi_send_json(client, path, body, query, true);
}

EsiResult<EsiSent> esi_put_json(const EsiClient& client, std::string_view path_in, const json::value& body,
                                const QueryPairs& query) {
    const std::string path = esi_normalize_path(path_in);
    return change(client, "PUT", path, &body, query, false);
}

EsiResult<void> esi_delete(const EsiClient& client, std::string_view path_in, const QueryPairs& query) {
    const std::string path = esi_normalize_path(path_in);
    TRY(change(client, "DELETE", path, nullptr, query, false));
    return {};
}

// ---------------------------------------------------------------- stored first

namespace {

struct StoredKey {
    std::string key;
    bool on_disk = false;
};

EsiResult<StoredKey> stored_key(const EsiClient& client, const std::string& path) {
    auto pilot_key = TRY(esi_pilot_key(client));
    StoredKey k{esi_reply_key(path, {}, pilot_key), false};
    k.on_disk = esi_route_is_kept(path) && reply_key_may_be_stored(k.key);
    return k;
}

}  // namespace

EsiResult<json::value> esi_get_prefer_stored(const EsiClient& client, std::string_view path_in) {
    const std::string path = esi_normalize_path(path_in);
    auto k = TRY(stored_key(client, path));
    if (auto stored = esi_reply_lookup(k.key, k.on_disk)) return esi_parse_body(stored->body);
    return esi_get(client, path);
}

bool esi_has_stored_reply(const EsiClient& client, std::string_view path_in) {
    auto k = stored_key(client, esi_normalize_path(path_in));
    return k && esi_reply_lookup(k->key, k->on_disk) != nullptr;
}

// ---------------------------------------------------------------- names

EsiResult<void> esi_universe_names(const EsiClient& client, std::span<const int64_t> ids,
                                   std::map<int64_t, std::string>& names) {
    json::array body;
    body.reserve(ids.size());
    for (int64_t id : ids) body.emplace_back(id);

    auto reply = esi_post_json(client, "/universe/names", json::value(std::move(body)));
    if (reply) {
        if (*reply) add_names(**reply, names);
        return {};
    }
    EsiResult<void> failed = std::unexpected(std::move(reply.error()));
    if (!is_not_found(failed)) return failed;
    // One unknown id makes ESI refuse the whole list; a lone one simply has no name.
    if (ids.size() <= 1) return {};
    const size_t half = ids.size() / 2;
    TRY_VOID(esi_universe_names(client, ids.first(half), names));
    return esi_universe_names(client, ids.subspan(half), names);
}

}  // namespace vantrel::core
