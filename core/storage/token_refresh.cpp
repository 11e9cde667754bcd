#include "core/storage/token_refresh.hpp"

#include "base/json_read.hpp"
#include "base/redact.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

namespace vantrel::core {

namespace json = boost::json;

namespace {

constexpr std::string_view kLogTarget = "vantrel_core::token";

// A token is handed out only while more than this is left of it, so a request
// that starts with it does not reach ESI with an expired token.
constexpr double kExpiryMargin = 60.0;
// After a transient SSO failure a pilot's refresh waits this long, so a broken
// SSO is not asked again by every page and job at once.
constexpr double kCoolDown = 60.0;

std::mutex timing_mutex;
TokenRefreshTiming timing;

double now_seconds() {
    std::function<double()> clock;
    {
        std::lock_guard lock(timing_mutex);
        clock = timing.now;
    }
    return clock ? clock() : unix_now_f64();
}

std::chrono::milliseconds sso_timeout() {
    std::lock_guard lock(timing_mutex);
    return timing.sso_timeout;
}

std::chrono::milliseconds lock_timeout() {
    std::lock_guard lock(timing_mutex);
    return timing.lock_timeout;
}

// One mutex per pilot, created on first use and never removed (std::map keeps
// its nodes in place, so a reference stays valid).
std::mutex refresh_table_mutex;
std::map<std::int64_t, std::mutex> refresh_locks;

std::mutex& pilot_mutex(std::int64_t id) {
    std::lock_guard lock(refresh_table_mutex);
    return refresh_locks[id];
}

std::mutex failures_mutex;
std::map<std::int64_t, double> recent_failures;

std::optional<double> last_failure(std::int64_t id) {
    std::lock_guard lock(failures_mutex);
    auto it = recent_failures.find(id);
    if (it == recent_failures.end()) return std::nullopt;
    return it->second;
}

void note_failure(std::int64_t id, double at) {
    std::lock_guard lock(failures_mutex);
    recent_failures[id] = at;
}

void forget_failure(std::int64_t id) {
    std::lock_guard lock(failures_mutex);
    recent_failures.erase(id);
}

// A refreshed pair that couldn't be written. SSO rotates refresh tokens, so
// dropping it could lose the login for good: it is used from memory and written
// again on the pilot's next call.
struct HeldPair {
    std::string access_token;
    std::string refresh_token;
    double expires_at = 0;
    std::vector<std::string> scopes;
};

std::mutex held_mutex;
std::map<std::int64_t, HeldPair> held_pairs;

std::optional<HeldPair> held_pair(std::int64_t id) {
    std::lock_guard lock(held_mutex);
    auto it = held_pairs.find(id);
    if (it == held_pairs.end()) return std::nullopt;
    return it->second;
}

void hold_pair(std::int64_t id, const Character& c) {
    std::lock_guard lock(held_mutex);
    held_pairs[id] = HeldPair{c.access_token, c.refresh_token, c.expires_at, c.scopes};
}

void drop_held_pair(std::int64_t id) {
    std::lock_guard lock(held_mutex);
    held_pairs.erase(id);
}

bool usable(std::string_view token, double expires_at, double now) {
    return !token.empty() && expires_at - now > kExpiryMargin;
}

std::unexpected<TokenError> token_error(std::string text) { return std::unexpected(TokenError{std::move(text)}); }

std::unexpected<SsoFailure> sso_failure(bool transient, std::string text) {
    return std::unexpected(SsoFailure{transient, std::move(text)});
}

std::string moved_text(std::string_view name) {
    return fmt::format("{} appears to have moved to another EVE account. Press Update on EVE for them on EVE access.", name);
}

// The OAuth "error" member of a refusal, when the body is such a JSON object.
std::string oauth_error(std::string_view body) {
    auto doc = parse_json(body);
    if (!doc || !doc->is_object()) return {};
    auto* e = doc->get_object().if_contains("error");
    return e && e->is_string() ? std::string(e->get_string()) : std::string();
}

// The record's login is dead: it is marked so and written; a failing write only
// costs a refresh attempt on the next call, so it is logged and dropped.
void mark_dead(CharacterStore& store, Character record) {
    record.needs_relogin = true;
    upsert_character(store, record);
    if (auto w = write_characters_file(store); !w)
        log_warn(kLogTarget, "Couldn't save that character {} must log in again: {}", record.character_id, w.error().text());
}

// The reply's refresh_token when it is a string, else the empty text.
std::string carried_refresh_token(const json::value& reply) {
    const json::object* obj = reply.if_object();
    const json::value* r = obj ? obj->if_contains("refresh_token") : nullptr;
    return r && r->is_string() ? std::string(r->get_string()) : std::string();
}

// Form fields whose values are secrets: a token server that echoes the request
// in its error body must not put them on the screen or in the log.
constexpr std::string_view kSecretFields[] = {"refresh_token", "access_token", "code", "code_verifier"};

std::string error_body_text(std::string_view body, const Form& form) {
    std::vector<std::string_view> secrets;
    for (const auto& [name, value] : form) {
        if (std::find(std::begin(kSecretFields), std::end(kSecretFields), name) != std::end(kSecretFields))
            secrets.push_back(value);
    }
    // Again after the clean-up: a control character inside a secret is dropped there.
    return redact_secrets(reply_text_for_message(redact_secrets(body, secrets)), secrets);
}

std::optional<std::int64_t> parse_character_id(std::string_view text) {
    if (auto colon = text.rfind(':'); colon != std::string_view::npos) text.remove_prefix(colon + 1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string relogin_text(std::string_view name) {
    return fmt::format("{}'s login has expired or was revoked. Press Update on EVE for them on EVE access.", name);
}

TokenResult<std::string> access_token_for(std::int64_t character_id) {
    fs::path path = config()->characters_file;
    return refresh_login(character_id, path);
}

TokenResult<std::string> refresh_login(std::int64_t id, const fs::path& path) {
    std::lock_guard pilot_guard(pilot_mutex(id));
    const double now = now_seconds();

    const std::optional<HeldPair> held = held_pair(id);
    const bool held_usable = held && usable(held->access_token, held->expires_at, now);

    if (!held) {
        if (auto pilots = read_characters_cached(path)) {
            auto it = (*pilots)->find(id);
            if (it != (*pilots)->end() && usable(it->second.access_token, it->second.expires_at, now))
                return it->second.access_token;
        }
    }

    auto file_lock = lock_json_file(path, lock_timeout());
    if (!file_lock) {
        if (held_usable) return held->access_token;
        return token_error(fmt::format("Couldn't lock the character file to refresh the login ({}); try again shortly.",
                                       file_lock.error().text));
    }
    // The file itself, not the kept copy: the refresh token read here is spent.
    auto store = load_characters_from_file(path);
    if (!store) {
        if (held_usable) return held->access_token;
        return token_error(store.error().text());
    }
    auto found = store->characters.find(id);
    if (found == store->characters.end()) {
        drop_held_pair(id);
        return token_error(std::string(kNoLongerLoggedInText));
    }
    Character record = found->second;

    if (held) {
        // A held pair as old as the file's still wins when its refresh token is
        // another: SSO rotated it in a reply that couldn't be used or written.
        const bool file_newer = record.expires_at > held->expires_at ||
                                (record.expires_at == held->expires_at && record.refresh_token == held->refresh_token);
        if (file_newer) {
            // The file has a pair at least as new (another process refreshed, or a new login).
            drop_held_pair(id);
        } else {
            record.access_token = held->access_token;
            record.refresh_token = held->refresh_token;
            record.expires_at = held->expires_at;
            record.scopes = held->scopes;
            record.needs_relogin = false;
            upsert_character(*store, record);
            if (auto w = write_characters_file(*store); w) {
                drop_held_pair(id);
                log_info(kLogTarget, "Saved the refreshed login of character {} that was kept in memory.", id);
            } else {
                log_warn(kLogTarget, "Still can't save the refreshed login of character {}: {}", id, w.error().text());
            }
            if (held_usable) return held->access_token;
        }
    }

    if (usable(record.access_token, record.expires_at, now)) return record.access_token;
    if (record.needs_relogin) return token_error(relogin_text(record.name));
    if (auto at = last_failure(id); at && now - *at < kCoolDown)
        return token_error(fmt::format("EVE SSO failed for {} just now; retrying shortly.", record.name));

    std::string client_id = config()->client_id;
    if (client_id.empty()) return token_error(std::string(kNoApplicationText));

    auto reply = post_token_refresh({{"grant_type", "refresh_token"},
                                     {"refresh_token", record.refresh_token},
                                     {"client_id", client_id}});
    if (!reply) {
        if (reply.error().transient) {
            note_failure(id, now);
            log_warn(kLogTarget, "Refreshing the login of character {} failed: {}", id, reply.error().text);
            return token_error(reply.error().text);
        }
        log_warn(kLogTarget, "EVE SSO refused the login of character {}: {}", id, reply.error().text);
        drop_held_pair(id);
        mark_dead(*store, record);
        return token_error(relogin_text(record.name));
    }

    auto fresh = apply_token_response(*reply);
    if (!fresh) {
        // SSO took the refresh token and may have rotated it, so the stored one
        // may be spent: keep a new one the reply carried, and wait before asking
        // again as after any other SSO trouble.
        note_failure(id, now);
        log_warn(kLogTarget, "EVE SSO's reply for character {} can't be used: {}", id, fresh.error().text);
        if (std::string rotated = carried_refresh_token(*reply); !rotated.empty() && rotated != record.refresh_token) {
            record.refresh_token = std::move(rotated);
            upsert_character(*store, record);
            if (auto w = write_characters_file(*store); w) {
                drop_held_pair(id);
            } else {
                hold_pair(id, record);
                log_error(kLogTarget, "Couldn't save the new refresh token of character {}: {}; keeping it in memory until it can be.",
                          id, w.error().text());
            }
        }
        return token_error(fresh.error().text);
    }
    if (fresh->owner_hash != record.owner_hash) {
        log_warn(kLogTarget, "Character {} came back from EVE SSO with another owner.", id);
        drop_held_pair(id);
        mark_dead(*store, record);
        return token_error(moved_text(record.name));
    }

    record.access_token = fresh->access_token;
    if (!fresh->refresh_token.empty()) record.refresh_token = fresh->refresh_token;
    record.expires_at = fresh->expires_at;
    record.scopes = fresh->scopes;
    record.needs_relogin = false;
    upsert_character(*store, record);
    forget_failure(id);
    if (auto w = write_characters_file(*store); !w) {
        hold_pair(id, record);
        log_error(kLogTarget, "Couldn't save the refreshed login of character {}: {}; keeping it in memory until it can be.",
                  id, w.error().text());
        return record.access_token;
    }
    drop_held_pair(id);
    return record.access_token;
}

std::expected<json::value, SsoFailure> post_token_refresh(const Form& form) {
    auto unreachable = [](std::string_view why) { return sso_failure(true, fmt::format("EVE SSO unreachable: {}", why)); };

    auto base = service_base_url(kSsoBaseVar, kSsoBase);
    if (!base) return unreachable(base.error().text);
    auto host = url_authority(*base);
    if (!host) return unreachable(host.error().text);
    std::string contact = config()->contact;
    auto client = HttpClient::shared(service_user_agent(contact));
    if (!client) return unreachable(client.error().text);

    HttpRequest req;
    req.method = "POST";
    req.url = *base + std::string(kSsoTokenPath);
    req.headers.add("Content-Type", "application/x-www-form-urlencoded");
    req.headers.add("Host", *host);
    req.body = form_urlencode_plus(form);
    req.total_timeout = sso_timeout();
    req.connect_timeout = req.total_timeout;
    auto rsp = (*client)->send(req);
    if (!rsp) return unreachable(rsp.error().text);

    const int status = rsp->status;
    if (status == 400 || status == 401) {
        // Only a refused refresh token ends the login; any other refusal (a mistyped
        // client id, say) is a setup problem that must not log every pilot out.
        bool dead = oauth_error(rsp->body) == "invalid_grant";
        return sso_failure(!dead, fmt::format("SSO token request failed ({}): {}", status, error_body_text(rsp->body, form)));
    }
    if (status == 200) {
        auto doc = parse_json(rsp->body);
        if (!doc) return sso_failure(true, fmt::format("SSO token response is not JSON: {}", doc.error().text));
        return std::move(*doc);
    }
    return sso_failure(true, fmt::format("SSO token request failed ({}): {}", status, error_body_text(rsp->body, form)));
}

TokenResult<json::value> decode_jwt_payload(std::string_view token) {
    auto dot = token.find('.');
    if (dot == std::string_view::npos) return token_error("SSO access token has no payload.");
    std::string_view payload = token.substr(dot + 1);
    payload = payload.substr(0, payload.find('.'));

    std::string text(payload);
    for (auto& c : text) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (text.size() % 4) text += '=';

    auto bytes = base64_decode(text);
    if (!bytes) return token_error("SSO access token payload is not valid base64.");

    auto doc = parse_json(*bytes);
    if (!doc) return token_error(fmt::format("SSO access token payload is not JSON: {}", doc.error().text));
    return std::move(*doc);
}

TokenResult<Character> apply_token_response(const json::value& reply) {
    const json::object* obj = reply.if_object();
    const json::value* access = obj ? obj->if_contains("access_token") : nullptr;
    if (!access || !access->is_string()) return token_error("SSO response has no access token.");
    Character c;
    c.access_token = std::string(access->get_string());
    c.refresh_token = carried_refresh_token(reply);

    json::value claims = TRY(decode_jwt_payload(c.access_token));
    const json::object* cl = claims.if_object();
    auto claim = [&](std::string_view name) -> const json::value* { return cl ? cl->if_contains(name) : nullptr; };

    const json::value* sub = claim("sub");
    std::optional<std::int64_t> id;
    if (sub && sub->is_string()) id = parse_character_id(sub->get_string());
    if (!id) return token_error("SSO token is not a character login.");
    c.character_id = *id;

    if (const json::value* scp = claim("scp")) {
        if (scp->is_string()) {
            c.scopes.emplace_back(scp->get_string());
        } else if (scp->is_array()) {
            for (const auto& s : scp->get_array())
                if (s.is_string()) c.scopes.emplace_back(s.get_string());
        }
    }
    if (const json::value* exp = claim("exp"); exp && exp->is_number()) c.expires_at = exp->to_number<double>();
    if (const json::value* name = claim("name"); name && name->is_string()) c.name = std::string(name->get_string());
    if (const json::value* owner = claim("owner"); owner && owner->is_string())
        c.owner_hash = std::string(owner->get_string());
    return c;
}

void set_token_refresh_timing_for_tests(TokenRefreshTiming t) {
    std::lock_guard lock(timing_mutex);
    timing = std::move(t);
}

void reset_token_refresh_state_for_tests() {
    {
        std::lock_guard lock(failures_mutex);
        recent_failures.clear();
    }
    std::lock_guard lock(held_mutex);
    held_pairs.clear();
}

}  // namespace vantrel::core
