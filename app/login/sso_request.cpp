/*
 * Turns random bytes and the current configuration into a started login, builds its authorize
 * address and parks it for the login thread in one mutex-guarded slot. The verifier stays in the
 * SsoLogin and only its SHA-256 challenge goes into the address, so the same record has to travel
 * on to the code exchange. Putting, taking and withdrawing each hold the slot's mutex for their
 * whole step, so a parked login reaches at most one taker.
 */
#include "app/login/sso_request.hpp"

#include "base/encoding.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "core/storage/token_refresh.hpp"

#include <openssl/evp.h>

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

constexpr size_t kVerifierBytes = 32;
constexpr size_t kStateBytes = 16;

struct PendingSlot {
    std::mutex mutex;
    std::optional<SsoLogin> login;
};

// A function-local static is built on first use, and the language makes that safe when two threads
// arrive together.
PendingSlot& pending_slot() {
    static PendingSlot slot;
    return slot;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact unpadded length, rounded up: 32 bytes give 130 / 3 = 43 characters, 16 bytes give
    // 66 / 3 = 22.
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    // The step through unsigned char matters where char is signed: byte 0xFF would otherwise widen
    // to all ones and spoil the neighbouring six-bit groups.
    auto byte = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left over fills two characters and two bytes fill three; the unused low bits are
    // zero.
    if (rest == 1) {
        const unsigned n = byte(i) << 16;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
    } else if (rest == 2) {
        const unsigned n = byte(i) << 16 | byte(i + 1) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
    }
    return out;
}

std::string sso_scope_string() {
    std::string out;
    for (auto scope : SSO_SCOPES) {
        if (!out.empty()) out += ' ';
        out += scope;
    }
    return out;
}

Result<SsoLogin> sso_new_auth_request(std::string_view account_label) {
    SsoLogin login;
    {
        auto cfg = core::config();
        login.client_id = cfg->client_id;
        login.callback_url = cfg->callback_url;
    }
    if (login.client_id.empty()) return fail(std::string(kNoClientIdText));
    login.code_verifier = base64url_encode(TRY(core::secure_random_bytes(kVerifierBytes)));
    login.state = base64url_encode(TRY(core::secure_random_bytes(kStateBytes)));
    login.account_label = std::string(account_label);
    return login;
}

std::string sso_code_challenge(std::string_view code_verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-256 of a short text in memory has no way to fail short of a broken library.
    if (EVP_Digest(code_verifier.data(), code_verifier.size(), digest, &size, EVP_sha256(), nullptr) != 1) std::abort();
    return base64url_encode(std::string_view(reinterpret_cast<const char*>(digest), size));
}

Result<std::string> sso_authorize_url(const SsoLogin& login) {
    const std::string base = TRY(core::service_base_url(core::kSsoBaseVar, core::kSsoBase));
    const std::string query = form_urlencode({
        {"response_type", "code"},
        {"redirect_uri", login.callback_url},
        {"client_id", login.client_id},
        {"scope", sso_scope_string()},
        {"code_challenge", sso_code_challenge(login.code_verifier)},
        {"code_challenge_method", "S256"},
        {"state", login.state},
    });
    return base + std::string(kSsoAuthorizePath) + "?" + query;
}

void put_pending_login(SsoLogin login) {
    auto& slot = pending_slot();
    std::lock_guard lock(slot.mutex);
    slot.login = std::move(login);
}

std::optional<SsoLogin> take_pending_login() {
    auto& slot = pending_slot();
    std::lock_guard lock(slot.mutex);
    // A plain move would leave the slot's optional engaged with a moved-from login; the exchange
    // empties it, so a second taker gets nothing.
    return std::exchange(slot.login, std::nullopt);
}

bool withdraw_pending_login(std::string_view state) {
    auto& slot = pending_slot();
    std::lock_guard lock(slot.mutex);
    // Comparing the state keeps a caller from removing a newer login that has replaced its own.
    if (!slot.login || slot.login->state != state) return false;
    slot.login.reset();
    return true;
}

}  // namespace vantrel::app
