/*
 * Turns claims into token text: the JSON of a fixed header and the JSON of the claims are each
 * encoded with base64url and joined by dots. sso_token_reply then wraps the token built from the
 * same grant in the reply's own JSON.
 */
#include "tests/support/test_jwt.hpp"

#include <boost/json/serialize.hpp>

namespace vantrel::test {

namespace json = boost::json;

std::string base64url(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Adding to i instead of subtracting from size() keeps the unsigned arithmetic from wrapping
    // when the input has fewer than three bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One byte left gives two characters and two bytes give three, the spare low bits being zero.
    // "f" (0x66) becomes "Zg".
    if (bytes.size() - i == 1) {
        auto n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::string unsigned_jwt(const json::object& claims) {
    return base64url(R"({"alg":"none","typ":"JWT"})") + "." + base64url(json::serialize(claims)) + ".";
}

std::string access_token_for_grant(const SsoGrant& g) {
    json::object claims;
    claims["sub"] = "CHARACTER:EVE:" + std::to_string(g.character_id);
    claims["name"] = g.name;
    claims["owner"] = g.owner;
    // expires_at is a double, so exp is serialized as a floating-point JSON number.
    claims["exp"] = g.expires_at;
    json::array scp;
    for (const auto& s : g.scopes) scp.emplace_back(s);
    claims["scp"] = std::move(scp);
    return unsigned_jwt(claims);
}

std::string sso_token_reply(const SsoGrant& g) {
    json::object reply;
    reply["access_token"] = access_token_for_grant(g);
    reply["token_type"] = "Bearer";
    reply["expires_in"] = 1199;
    if (!g.refresh_token.empty()) reply["refresh_token"] = g.refresh_token;
    return json::serialize(reply);
}

}  // namespace vantrel::test
