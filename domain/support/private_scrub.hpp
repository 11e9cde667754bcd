// Taking private data out of a text the player is about to share: e-mail
// addresses, the player's pilots (names and ids), other private words, ids in
// ESI paths, user folders and anything that looks like a login token. The
// problem report runs its whole text through scrub_report.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct ScrubPilot {
    int64_t character_id = 0;
    std::string name;
};

inline constexpr std::string_view kEmailText = "[email]";
inline constexpr std::string_view kPrivateText = "[private]";
inline constexpr std::string_view kPathIdText = "[id]";
inline constexpr std::string_view kUserProfileText = "%USERPROFILE%";
inline constexpr std::string_view kHomeFolderText = "~";
inline constexpr std::string_view kTokenText = "[redacted]";

// The passes in order: percent-decoding ("+" becomes a blank), e-mail words,
// pilots (the n-th of the list becomes "pilot{n}", names ignoring case, ids
// exactly and anywhere), private words of 3 bytes or more, ids after
// "characters/", "corporations/" and "alliances/", user folders (Windows
// "X:\Users\name" and, when `home_folder` is given, that folder and every
// "/home/{name}") and token-like runs. Never fails.
std::string scrub_private(std::string_view text, std::span<const ScrubPilot> pilots,
                          std::span<const std::string> private_words, std::string_view home_folder = {});

// Every occurrence of the needle replaced, ignoring case by the full Unicode
// rules; exactly (case counts) where lower-casing would move the text's bytes.
std::string replace_ci(std::string_view text, std::string_view needle, std::string_view replacement);

// Whether a maximal run of token characters (ASCII letters and digits and
// "+-/=_") looks like a login token: 32+ hexadecimal digits, 20+ characters
// holding a digit and both cases, or 40+ characters without "/".
bool redact_token(std::string_view run);

// Only the token pass.
std::string redact_token_runs(std::string_view text);

// scrub_private after two steps that hold whatever the passes would split: the
// known secrets (stored tokens, the dashboard's session token) are taken out as
// written and percent-encoded, and the token pass runs once on the raw text, so
// a token holding "+" is caught before the decoding turns it into words.
std::string scrub_report(std::string_view text, std::span<const ScrubPilot> pilots,
                         std::span<const std::string> private_words, std::span<const std::string_view> secrets,
                         std::string_view home_folder);

}  // namespace vantrel::domain
