// ESI clients for the program's pilots: the two token sources (a token already
// in hand, or one fetched for a character id whenever a request needs it) and the
// builders pages and jobs call for a pilot's client or an anonymous one.
#pragma once
#include "core/esi/esi_client.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::core {

// A token obtained before the client was built; every attempt sends a copy.
class HeldToken final : public TokenSource {
public:
    explicit HeldToken(std::string token) : token_(std::move(token)) {}
    std::expected<std::string, std::string> token() const override { return token_; }

private:
    std::string token_;
};

// Asks the token refresh for the pilot's token on every attempt; a failure is
// the refresh's own text.
class PilotToken final : public TokenSource {
public:
    explicit PilotToken(int64_t character_id) : character_id_(character_id) {}
    std::expected<std::string, std::string> token() const override;

private:
    int64_t character_id_;
};

// What a page that must not wait is told about a pilot it can't read for.
inline constexpr std::string_view kPilotNotLoggedInText = "That pilot is not logged in on this machine.";

// A client for one pilot. While the thread may serve stale data the login is not
// touched: a pilot the characters file doesn't hold as usable (unreadable file,
// absent, marked to log in again) fails with kPilotNotLoggedInText, any other
// gets a client whose token is left until a request needs it (stored replies then
// answer without one). Otherwise the token is obtained now, and its failure is
// the result (status 0, the token's own text).
EsiResult<EsiClient> esi_client_for_character(int64_t character_id);

// A client without a pilot, for public routes.
EsiResult<EsiClient> esi_client_public();

}  // namespace vantrel::core
