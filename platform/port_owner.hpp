// Which process listens on a TCP port of this machine, from /proc/net/tcp and the
// socket links under /proc/*/fd, in place of Windows' TCP owner table. The
// desktop start-up asks it while it waits for its own dashboard server.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::platform {

// The inode of the first listening socket in a /proc/net/tcp text whose local
// port is `port` and whose local address is 0.0.0.0 or 127.0.0.1.
std::optional<std::uint64_t> listening_socket_inode(std::string_view proc_net_tcp, std::uint16_t port);

// The process whose descriptor table holds that socket. This process is looked at
// first, then every process whose table can be read.
std::optional<std::uint32_t> socket_inode_owner(std::uint64_t inode);

// Some process listens on the port on 0.0.0.0 or 127.0.0.1: its id, or 0 when the
// socket belongs to a process this user may not look into. Nothing when none listens.
std::optional<std::uint32_t> port_owner(std::uint16_t port);

}  // namespace vantrel::platform
