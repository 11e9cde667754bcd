/*
 * Sends one form POST that trades the code and verifier for tokens, builds a character record from
 * the reply and writes it to the characters file. The steps run in a fixed order and the first
 * failure returns its text, with the save last. Failures to reach the server are worded by
 * sso_unreachable_text and answers outside 2xx by sso_rejected_text, while token and storage
 * errors keep their own wording.
 */
#include "app/login/code_exchange.hpp"

#include "base/encoding.hpp"
#include "base/json_read.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"

#include <fmt/format.h>

#include <atomic>
#include <utility>

namespace vantrel::app {

namespace {

// Held as a bare millisecond count in an atomic, so a test can change it while a login thread
// reads it.
std::atomic<std::chrono::milliseconds::rep> exchange_limit_ms{20'000};

std::unexpected<Error> unreachable(std::string_view why) { return fail(sso_unreachable_text(why)); }

}  // namespace

std::string sso_unreachable_text(std::string_view error) {
    return fmt::format("EVE's login server can't be reached ({}).", error);
}

std::string sso_rejected_text(int status) {
    const std::string_view phrase = core::http_reason_phrase(status);
    // Without this branch a status that has no phrase would print a stray space before the
    // bracket.
    if (phrase.empty()) return fmt::format("EVE rejected the login ({}).", status);
    return fmt::format("EVE rejected the login ({} {}).", status, phrase);
}

Result<std::string> exchange_sso_code(std::string_view code, std::string_view code_verifier,
                                      std::string_view account_label) {
    std::string client_id, contact;
    {
        // Both strings are copied out so that cfg is gone before the request, which may take the
        // whole time limit.
        auto cfg = core::config();
        client_id = cfg->client_id;
        contact = cfg->contact;
    }
    const std::string body = form_urlencode({
        {"grant_type", "authorization_code"},
        {"code", std::string(code)},
        {"client_id", client_id},
        {"code_verifier", std::string(code_verifier)},
    });

    auto base = core::service_base_url(core::kSsoBaseVar, core::kSsoBase);
    if (!base) return unreachable(base.error().text);
    // The shared client refuses a contact that can't travel in a header.
    auto client = core::HttpClient::shared(core::service_user_agent(contact));
    if (!client) return unreachable(client.error().text);

    core::HttpRequest req;
    req.method = "POST";
    req.url = *base + std::string(core::kSsoTokenPath);
    req.headers.add("Content-Type", "application/x-www-form-urlencoded");
    req.body = body;
    req.total_timeout = std::chrono::milliseconds(exchange_limit_ms.load());
    // Connecting may use up the whole limit; there is no shorter one for it.
    req.connect_timeout = req.total_timeout;
    auto rsp = (*client)->send(req);
    if (!rsp) return unreachable(rsp.error().text);
    // A 302 that arrives here counts as a rejection too.
    if (rsp->status < 200 || rsp->status > 299) return fail(sso_rejected_text(rsp->status));

    auto reply = TRY(parse_json(rsp->body));
    auto record = core::apply_token_response(reply);
    if (!record) return fail(record.error().text);
    record->account = std::string(account_label);

    auto store = core::load_characters();
    if (!store) return fail(store.error().text());
    bool has_main = false;
    // Worked out before the upsert, so it describes the file as loaded. With no characters it
    // stays false and the new pilot becomes the main.
    for (const auto& [id, c] : store->characters) has_main = has_main || c.main;
    // An own copy, because record has been moved from and the id and name are still needed below.
    const core::Character stored = core::upsert_character(*store, std::move(*record));
    if (!has_main) core::set_main_character(*store, stored.character_id);
    if (auto saved = core::save_characters(*store); !saved) return fail(saved.error().text());
    return stored.name;
}

void set_code_exchange_timeout_for_tests(std::chrono::milliseconds limit) { exchange_limit_ms = limit.count(); }

}  // namespace vantrel::app
