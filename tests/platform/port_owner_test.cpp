// Who listens on a TCP port: the /proc/net/tcp rows that count, and the owner
// found through the socket links of this and other processes.
#include "platform/port_owner.hpp"

#include "tests/support/loopback_http.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::platform {
namespace {

// The reader skips the first line whatever it holds, so each table below starts with this one,
// save the cases that test its absence.
constexpr std::string_view kHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Builds one table line. The local part is address and port in hex joined by a colon, the state is
// 0A for listening and 01 for connected, and the inode is what the lookup returns.
std::string row(std::string_view local, std::string_view state, std::string_view inode) {
    return fmt::format("   0: {} 00000000:0000 {} 00000000:00000000 00:00000000 00000000  1000        0 {} 1 "
                       "0000000000000000 100 0 0 10 0\n",
                       local, state, inode);
}

TEST(PortOwnerTable, ListeningOnAnyOrLoopbackOnly) {
    // 0x2242 is 8770; addresses are the kernel's words as this machine reads them.
    const std::string loopback = fmt::format("{:08X}", htonl(INADDR_LOOPBACK));
    // On a little-endian machine this prints as 0501A8C0, the bytes of the address in reverse
    // order.
    const std::string lan = fmt::format("{:08X}", htonl(0xC0A80105));   // 192.168.1.5
    const std::string other_loopback = fmt::format("{:08X}", htonl(0x7F000002));
    struct Case {
        std::string name, table;
        std::optional<std::uint64_t> want;
    };
    // In the case with several rows, the first has the wrong address, the second the wrong state
    // and the third the wrong port. Rows 4 and 5 both fit, and the earlier one wins. Damaged rows
    // are passed over without ending the search, so the good row after them is still found.
    const Case cases[] = {
        {"loopback", std::string(kHeader) + row(loopback + ":2242", "0A", "111"), 111},
        {"any address", std::string(kHeader) + row("00000000:2242", "0A", "222"), 222},
        {"the first row that fits",
         std::string(kHeader) + row(lan + ":2242", "0A", "1") + row(loopback + ":2242", "01", "2") +
             row(loopback + ":2243", "0A", "3") + row(loopback + ":2242", "0A", "4") +
             row("00000000:2242", "0A", "5"),
         4},
        {"only a LAN address", std::string(kHeader) + row(lan + ":2242", "0A", "9"), std::nullopt},
        {"127.0.0.2 is not 127.0.0.1", std::string(kHeader) + row(other_loopback + ":2242", "0A", "9"),
         std::nullopt},
        {"connected, not listening", std::string(kHeader) + row(loopback + ":2242", "01", "9"), std::nullopt},
        {"a header that looks like a row", row(loopback + ":2242", "0A", "9"), std::nullopt},
        {"damaged rows", std::string(kHeader) + "   0: zz:2242 00000000:0000 0A\n" + row(loopback + ":22G2", "0A", "9") +
                             row(loopback + ":2242", "0A", "x9") + row(loopback + ":2242", "0A", "7"),
         7},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(listening_socket_inode(c.table, 8770), c.want) << c.name;
}

TEST(PortOwner, FindsThisProcessAndAnother) {
    test::LoopbackListener mine;
    ASSERT_NE(mine.port(), 0);
    EXPECT_EQ(port_owner(mine.port()), static_cast<std::uint32_t>(::getpid()));

    // The pipe carries the child's port number and also orders the two processes: the parent's
    // read waits until the child is already listening.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return from this block, or it would go on to run the remaining tests as
    // a second copy. It waits in pause until the parent kills it.
    if (child == 0) {
        // Listening on any address gives the other kind of local address that counts, next to the
        // loopback listener above.
        test::LoopbackListener theirs(INADDR_ANY);
        std::uint16_t port = theirs.port();
        (void)!::write(ready[1], &port, sizeof port);
        ::pause();
        ::_exit(0);
    }
    std::uint16_t theirs = 0;
    ASSERT_EQ(::read(ready[0], &theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
    EXPECT_EQ(port_owner(theirs), static_cast<std::uint32_t>(child));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been reaped by now, so the kernel has closed its socket and the port has no
    // listener left.
    EXPECT_EQ(port_owner(theirs), std::nullopt);
}

TEST(PortOwner, AListenerOnAnotherLocalAddressIsNotFound) {
    // The address is in host byte order, like INADDR_ANY above. The lookup must not report this
    // process, although it does own a listener on that port number.
    test::LoopbackListener elsewhere(0x7F000002);   // 127.0.0.2
    ASSERT_NE(elsewhere.port(), 0);
    EXPECT_EQ(port_owner(elsewhere.port()), std::nullopt);
}

}  // namespace
}  // namespace vantrel::platform
