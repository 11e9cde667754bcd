// The end of a login: the authorisation code and the PKCE verifier traded for
// tokens at EVE SSO's token endpoint, and the pilot stored in the characters file
// (the first one becomes the main). The login's listener calls it.
#pragma once
#include "base/result.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel::app {

std::string sso_unreachable_text(std::string_view error);   // "EVE's login server can't be reached ({error})."
// "EVE rejected the login ({status})." with the number and, where HTTP names one,
// the standard reason phrase ("400 Bad Request"); an HTTP/2 reply carries none.
std::string sso_rejected_text(int status);

// The pilot's name once the tokens are stored with the label. The token's claims
// are read without checking its signature: the token comes straight from the
// token endpoint over verified TLS in answer to this login's own code and
// verifier. Nothing is stored unless every step succeeds.
Result<std::string> exchange_sso_code(std::string_view code, std::string_view code_verifier,
                                      std::string_view account_label);

// Tests: the limit of the whole token request (20 s otherwise).
void set_code_exchange_timeout_for_tests(std::chrono::milliseconds limit);

}  // namespace vantrel::app
