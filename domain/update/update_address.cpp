/*
 * Compares addresses by their text alone; nothing is resolved or fetched.
 */
#include "domain/update/update_address.hpp"

#include "base/ascii.hpp"

namespace vantrel::domain {

std::optional<HostPart> url_host_part(std::string_view address) {
    const size_t sep = address.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    std::string_view rest = address.substr(sep + 3);
    // The cut comes before the "@" test, so an "@" in a path or query doesn't refuse the address.
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.find('@') != std::string_view::npos) return std::nullopt;
    return HostPart{std::string(address.substr(0, sep)), std::string(host)};
}

bool same_update_server(std::string_view a, std::string_view b) {
    auto ha = url_host_part(a);
    auto hb = url_host_part(b);
    if (!ha || !hb) return false;
    // The host part includes the port, so "example.com" and "example.com:443" don't match.
    if (ha->scheme == "https") return ascii_iequals(ha->host, hb->host);
    // Plain http only to this computer, on a port the address names.
    const bool loopback = ha->host.starts_with("127.0.0.1:") || ha->host.starts_with("localhost:");
    return ha->scheme == "http" && hb->scheme == "http" && loopback && ha->host == hb->host;
}

}  // namespace vantrel::domain
