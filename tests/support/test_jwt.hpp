// Unsigned JSON Web Tokens and EVE SSO token replies for tests of the token
// refresh, the login and the ESI client: the program reads only a token's claims,
// so a token with an empty signature stands in for a real one.
#pragma once
#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

// base64url without padding, as JWT parts are written.
std::string base64url(std::string_view bytes);

// "header.payload." with the claims as the payload.
std::string unsigned_jwt(const boost::json::object& claims);

struct SsoGrant {
    std::int64_t character_id = 0;
    std::string name;
    std::string owner;
    double expires_at = 0;
    std::vector<std::string> scopes;
    std::string refresh_token;   // left out of the reply when empty
};

// The access token of a grant: sub "CHARACTER:EVE:<id>", name, owner, exp, scp.
std::string access_token_for_grant(const SsoGrant& g);
// The JSON text of SSO's token reply for the grant.
std::string sso_token_reply(const SsoGrant& g);

}  // namespace vantrel::test
