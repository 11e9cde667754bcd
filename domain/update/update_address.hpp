// The rule that keeps update traffic on the update server: an address's scheme
// and host part, and whether a download address may be fetched for a given
// update address. The update check applies it to its own address, the
// installer to every download.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

struct HostPart {
    std::string scheme;   // the text before the first "://"
    std::string host;     // after it, up to the first "/", "?" or "#": host with any port
};

// None without "://", with an empty host part or with "@" (user information) in it.
std::optional<HostPart> url_host_part(std::string_view address);

// a is https and names b's host part (ASCII case ignored), or both are plain
// http and a names "127.0.0.1:{port}" or "localhost:{port}", exactly as b does.
// Applied to one address twice it says whether that address is usable at all.
bool same_update_server(std::string_view a, std::string_view b);

}  // namespace vantrel::domain
