// Usable SSO access tokens for pilots: access_token_for hands out the stored token
// while more than a minute of it remains and otherwise trades the refresh token
// for a new pair at the EVE SSO token endpoint, writing it back to the characters
// file. Also reads SSO token replies and access-token claims (the login uses
// apply_token_response, the ESI client decode_jwt_payload). Everything blocks.
#pragma once
#include "core/storage/characters_file.hpp"

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::core {

// The EVE SSO base address; VANTREL_SSO_BASE replaces it (tests, mirrors).
inline constexpr std::string_view kSsoBase = "https://login.eveonline.com";
inline constexpr std::string_view kSsoBaseVar = "VANTREL_SSO_BASE";
inline constexpr std::string_view kSsoTokenPath = "/v2/oauth/token";

inline constexpr std::string_view kNoLongerLoggedInText =
    "That character is no longer logged in. Add them again on EVE access.";
inline constexpr std::string_view kNoApplicationText =
    "No EVE application is set up. Open EVE access and fill in the setup box at the top.";

// The error of getting a token; text is shown to the user as it is.
struct TokenError {
    std::string text;
};

template <class T>
using TokenResult = std::expected<T, TokenError>;

// Why a token request to SSO failed. `transient` is false only when SSO refused the
// refresh token itself (OAuth "invalid_grant"): that login is dead.
struct SsoFailure {
    bool transient = true;
    std::string text;
};

using Form = std::vector<std::pair<std::string, std::string>>;

// The pilot's access token from the configuration's characters file.
TokenResult<std::string> access_token_for(std::int64_t character_id);
TokenResult<std::string> refresh_login(std::int64_t character_id, const fs::path& characters_path);

// POSTs the form to the SSO token endpoint and returns the parsed reply of a 200.
std::expected<boost::json::value, SsoFailure> post_token_refresh(const Form& form);

// The claims of an access token (the payload of the JWT; the signature is not checked).
TokenResult<boost::json::value> decode_jwt_payload(std::string_view token);

// A new pilot record from an SSO token reply: id, name, owner, scopes and expiry
// from the access token's claims; account, role and goals empty; no flags set.
TokenResult<Character> apply_token_response(const boost::json::value& reply);

// The name + "'s login has expired or was revoked. ..." text.
std::string relogin_text(std::string_view name);

// Tests: the clock (Unix seconds), the limit of one SSO exchange and the wait for
// the file lock. An empty clock restores the system's.
struct TokenRefreshTiming {
    std::function<double()> now;
    std::chrono::milliseconds sso_timeout{std::chrono::seconds(20)};
    std::chrono::milliseconds lock_timeout{std::chrono::seconds(10)};
};
void set_token_refresh_timing_for_tests(TokenRefreshTiming timing);
// Tests: forgets cool-downs and refreshed pairs held in memory.
void reset_token_refresh_state_for_tests();

}  // namespace vantrel::core
