// Taking secrets out of texts before they are shown or logged: a peer's error
// body may echo what the request carried (a refresh token, an authorisation
// code, an access token). Used by the SSO token exchange and the ESI client.
#pragma once
#include <string>
#include <span>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kRedactedText = "[redacted]";

// The text with every occurrence of each non-empty secret replaced by
// "[redacted]", both as written and percent-encoded the way a form or query
// carries it. Longer secrets are taken first, so one inside another leaves
// nothing of the longer behind.
std::string redact_secrets(std::string_view text, std::span<const std::string_view> secrets);

}  // namespace vantrel
