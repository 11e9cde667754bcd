// The short bookmark names a pilot puts on holes and signatures in game: a hole
// on the way out says how many holes are left and what lies at the exit
// («*3 HS», «*1 LS EOL crit»), a signature its kind («ABC Relic», «QWE ?»).
// Also `Sig`, one cosmic signature of one system, the record the signatures
// store, the paste and the system panel pass around.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::domain::wormhole {

inline constexpr std::string_view kWormholeGroup = "Wormhole";
// Bookmark names longer than this many bytes are cut to this many characters.
inline constexpr size_t kBookmarkNameLimit = 100;

struct Sig {
    std::string sig_id;   // "ABC-123" as the Probe Scanner shows it
    std::string group;    // "Wormhole", "Data Site", ...; empty while unscanned
    std::string name;
    double signal = 0;    // percent
    std::string code;     // wormhole type code, empty while none is known
    std::string note;
    bool missing = false; // left out by the system's latest full paste
    bool operator==(const Sig&) const = default;
};

// "*{n}" (n below 2 counts as 1), the label's short form when it has one, then
// "EOL" and "crit" as marked, joined by blanks.
std::string hop_bookmark_name(int32_t count, std::string_view space_label, bool eol, bool crit);

// A wormhole (group "Wormhole" or a code set): «.HS» for count below 1, else
// the hole's name; otherwise the id's prefix with the site's kind or "?".
std::string signature_bookmark_name(const Sig& sig, std::string_view space_label, int32_t count, bool eol, bool crit);

}  // namespace vantrel::domain::wormhole
