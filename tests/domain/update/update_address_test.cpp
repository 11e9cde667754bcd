/*
 * Checks how an address is split into scheme and host, and which download addresses are accepted
 * for a given update address. Passing same_update_server one address twice asks whether that
 * address can serve as the update address at all.
 */
#include "domain/update/update_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::domain {
namespace {

TEST(UpdateAddress, HostPartIsWhatFollowsTheSchemeUpToThePath) {
    struct Case {
        std::string address;
        std::optional<std::string> scheme, host;
    };
    // The host keeps its port and its letter case, and ends at the first /, ? or #. An empty host,
    // a missing scheme or a user name before @ gives no result at all, not a partial one.
    const Case cases[] = {
        {"https://releases.example/latest.json", "https", "releases.example"},
        {"https://Releases.Example:8443?x#y", "https", "Releases.Example:8443"},
        {"http://127.0.0.1:8080#frag", "http", "127.0.0.1:8080"},
        {"ftp://host", "ftp", "host"},
        {"https://", std::nullopt, std::nullopt},
        {"https:///path", std::nullopt, std::nullopt},
        {"https://user@host/x", std::nullopt, std::nullopt},
        {"releases.example/latest.json", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto h = url_host_part(c.address);
        // Presence is compared first and a mismatch ends the test, so the dereferences below have
        // a value as long as a row gives scheme and host together or neither.
        ASSERT_EQ(h.has_value(), c.host.has_value()) << c.address;
        if (h) {
            EXPECT_EQ(h->scheme, *c.scheme) << c.address;
            EXPECT_EQ(h->host, *c.host) << c.address;
        }
    }
}

TEST(UpdateAddress, DownloadsStayOnTheUpdateServer) {
    struct Case {
        std::string download, update;
        bool allowed;
    };
    const std::string feed = "https://releases.example/latest.json";
    const std::string local = "http://127.0.0.1:8080/latest.json";
    const Case cases[] = {
        // One address against itself: is it usable as the update address?
        {feed, feed, true},
        {local, local, true},
        {"http://localhost:9/x", "http://localhost:9/x", true},
        {"http://127.0.0.1/latest.json", "http://127.0.0.1/latest.json", false},   // no port
        {"http://releases.example/latest.json", "http://releases.example/latest.json", false},
        {"https://me@releases.example/x", "https://me@releases.example/x", false},
        {"releases.example/latest.json", "releases.example/latest.json", false},
        // Downloads against the update address.
        {"https://RELEASES.example/Vantrel-0.8.0.zip", feed, true},
        {"https://releases.example:443/Vantrel-0.8.0.zip", feed, false},   // the port is part of the host
        {"https://cdn.example/Vantrel-0.8.0.zip", feed, false},
        {"http://releases.example/Vantrel-0.8.0.zip", feed, false},
        {"https://127.0.0.1:8080/Vantrel-0.8.0.zip", local, true},   // b's scheme is not looked at
        {"http://127.0.0.1:8080/Vantrel-0.8.0.zip", local, true},
        {"http://127.0.0.1:8081/Vantrel-0.8.0.zip", local, false},
        {"http://LOCALHOST:8080/x", "http://LOCALHOST:8080/y", false},
        {"http://localhost:8080/x", local, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_update_server(c.download, c.update), c.allowed) << c.download << " on " << c.update;
}

}  // namespace
}  // namespace vantrel::domain
