/*
 * Sends one request at a time to the wiki and sorts what comes back into a reply, a busy answer or
 * a failure. A busy answer can arrive as status 429 or 503, or as an error code inside a 2xx body,
 * and both lead to the same wait and next attempt; anything else ends the request at once. The
 * client and the time limit are shared by the whole process. The page readers work on a finished
 * reply, build on one another from the raw page up to the list or map, and pass over pages of an
 * unexpected shape.
 */
#include "app/library/wiki_reader.hpp"

#include "app/login/code_exchange.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/server/http.hpp"
#include "base/json_read.hpp"
#include "base/json_util.hpp"
#include "core/storage/config.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <memory>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// Atomic, so it can be changed while another thread builds a request. A request loads it once, and
// its retries keep that value.
std::atomic<int64_t> g_time_limit_ms{std::chrono::milliseconds(kWikiTimeLimit).count()};

// Made once for the process; a failure to make it is kept and given to every request.
struct WikiClient {
    // Null when the client couldn't be made; failure then holds the reason, and wiki_api_request
    // stops before it builds anything.
    std::shared_ptr<core::HttpClient> client;
    std::string failure;
};

const WikiClient& wiki_client() {
    static const WikiClient made = [] {
        auto client = core::HttpClient::shared(core::user_agent());
        if (!client) return WikiClient{nullptr, std::move(client.error().text)};
        return WikiClient{std::move(*client), {}};
    }();
    return made;
}

std::unexpected<Error> didnt_answer(const Error& why) {
    return std::unexpected(why.retold(std::string(kWikiDidntAnswer) + why.text));
}
std::unexpected<Error> didnt_answer(std::string_view why) {
    return fail(std::string(kWikiDidntAnswer) + std::string(why));
}

std::string status_text(int status) {
    const std::string_view phrase = core::http_reason_phrase(status);
    return fmt::format("{} {}", status, phrase.empty() ? std::string_view("<unknown status code>") : phrase);
}

enum class Answer { reply, busy, failed };

// A 2xx body: the reply, busy for MediaWiki's lag and rate refusals, or the
// failure of any other error code; an "error" whose code is no text is a reply.
Answer read_body(const std::string& body, json::value& reply, Error& failure) {
    auto parsed = parse_json(body);
    if (!parsed) {
        failure = parsed.error();
        return Answer::failed;
    }
    // Filled before the error check, so it holds the body even for a busy or failed answer; the
    // caller hands it on only for Answer::reply.
    reply = std::move(*parsed);
    const json::value* error = json_member(reply, "error");
    const json::value* code = error ? json_member(*error, "code") : nullptr;
    if (!code || !code->is_string()) return Answer::reply;
    const std::string_view text = code->get_string();
    if (text == "maxlag" || text == "ratelimited") return Answer::busy;
    failure = Error{std::string(text)};
    return Answer::failed;
}

}  // namespace

double wiki_retry_wait(const core::HttpHeaders& headers) {
    // Stands unless the header holds a usable number. The HTTP date that retry-after may also
    // carry is not one, so it leaves the 10 seconds in place.
    double wait = kWikiRetryWait;
    if (auto raw = headers.get("retry-after"); raw && is_visible_ascii(*raw)) {
        std::string_view digits = *raw;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        uint64_t seconds = 0;
        // A number past 64 bits sets ec, and a trailing character leaves end short of the text's
        // end; the check below needs both to be right.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
        // from_chars takes no sign of its own here: only digits are left to read.
        if (!digits.empty() && ec == std::errc{} && end == digits.data() + digits.size())
            wait = static_cast<double>(seconds);
    }
    // So "+30" gives 30, "2" gives 5 and "900" gives 120, while "1.5" stops at the dot and gives
    // the default 10.
    return std::clamp(wait, kWikiShortestWait, kWikiLongestWait);
}

Result<json::value> wiki_api_request(const WikiParams& params) {
    const WikiClient& made = wiki_client();
    if (!made.client) return didnt_answer(made.failure);
    auto base = core::service_base_url(kWikiBaseVar, kWikiBase);
    if (!base) return didnt_answer(base.error());

    WikiParams all{{"format", "json"}, {"formatversion", "2"}, {"maxlag", "5"}};
    // Nothing is merged: a caller's pair named "format" would stand in the list beside the fixed
    // one, not replace it.
    all.insert(all.end(), params.begin(), params.end());
    core::HttpRequest req;
    req.method = "POST";
    req.url = *base + std::string(kWikiApiPath);
    req.headers.add("Content-Type", "application/x-www-form-urlencoded");
    req.body = core::form_urlencode_plus(all);
    req.total_timeout = std::chrono::milliseconds(g_time_limit_ms.load());
    req.max_body = kWikiBodyLimit;

    for (int attempt = 0; attempt < kWikiAttempts; ++attempt) {
        page_sleep(kWikiPauseSeconds);
        auto answer = made.client->send(req);
        // A failed exchange, a timeout included, is not tried again; only busy answers are.
        if (!answer) return didnt_answer(answer.error());
        const double wait = wiki_retry_wait(answer->headers);
        const int status = answer->status;
        // Success by status isn't enough, since MediaWiki can report a refusal in the body of a
        // 2xx answer.
        if (status >= 200 && status <= 299) {
            json::value reply;
            Error failure;
            switch (read_body(answer->body, reply, failure)) {
                case Answer::reply: return reply;
                case Answer::failed: return didnt_answer(failure);
                // Leaves only the switch, so a busy body goes on to the same wait as a 429 or 503.
                case Answer::busy: break;
            }
        } else if (status != 429 && status != 503) {
            return std::unexpected(Error::http(std::string(kWikiDidntAnswer) + status_text(status), status));
        }
        // Nothing follows the last attempt, so it has no wait. Four busy answers without
        // retry-after cost 4 × 0.25 + 3 × 10 = 31 seconds, besides the exchanges themselves.
        if (attempt + 1 < kWikiAttempts) page_sleep(wait);
    }
    return didnt_answer(kWikiBusy);
}

std::optional<std::pair<std::string_view, const json::value*>> wiki_page_revision(const json::value& page) {
    const json::object* o = page.if_object();
    if (!o) return std::nullopt;
    const json::value* title = o->if_contains("title");
    const json::value* revisions = o->if_contains("revisions");
    if (!title || !title->is_string() || !revisions || !revisions->is_array() || revisions->get_array().empty())
        return std::nullopt;
    // Both halves point into the page, so they are good only while it lives and stays unchanged.
    // wiki_revision_from_json makes a title of its own from the view.
    return std::pair{std::string_view(title->get_string()), &revisions->get_array().front()};
}

int64_t wiki_revision_id(const json::value& revision) { return json_i64_or_zero(revision, "revid"); }

std::optional<std::pair<std::string, int64_t>> wiki_revision_from_json(const json::value& page) {
    auto found = wiki_page_revision(page);
    if (!found) return std::nullopt;
    return std::pair{std::string(found->first), wiki_revision_id(*found->second)};
}

const json::array* wiki_reply_pages(const json::value& reply) {
    const json::value* query = json_member(reply, "query");
    const json::value* pages = query ? json_member(*query, "pages") : nullptr;
    return pages ? pages->if_array() : nullptr;
}

namespace {

// Hands f a pair it may keep: the title is already a copy, so the results can outlive the reply.
template <class F>
void for_each_page(const json::value& reply, F&& f) {
    if (const json::array* pages = wiki_reply_pages(reply))
        for (const json::value& page : *pages)
            if (auto found = wiki_revision_from_json(page)) f(std::move(*found));
}

}  // namespace

void wiki_page_revids(const json::value& reply, WikiRevisionList& out) {
    for_each_page(reply, [&](std::pair<std::string, int64_t> p) { out.push_back(std::move(p)); });
}

void wiki_page_revids(const json::value& reply, WikiRevisionMap& out) {
    for_each_page(reply, [&](std::pair<std::string, int64_t> p) { out.insert_or_assign(std::move(p.first), p.second); });
}

std::chrono::milliseconds set_wiki_time_limit_for_tests(std::chrono::milliseconds limit) {
    // Sets the new limit and reads the old in one step, so a test can put the old one back
    // afterwards.
    return std::chrono::milliseconds(g_time_limit_ms.exchange(limit.count()));
}

}  // namespace vantrel::app
