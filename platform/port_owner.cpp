/*
 * Finds a port's owner in two steps: listening_socket_inode takes the socket's inode out of the
 * kernel's TCP table, and socket_inode_owner searches the descriptor links under /proc for one
 * that names it. port_owner joins them and reads the table afresh on each call, with nothing kept
 * in between. Lines and names that don't parse are passed over, not reported.
 */
#include "platform/port_owner.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

constexpr std::string_view kListenState = "0A";

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole text must be the number: from_chars stops at the first foreign character, so "12ab" in
// base 10 ends short and fails. The /proc walk relies on this to pass over names such as "self".
template <class T>
bool parse_number(std::string_view text, T& out, int base) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// The kernel prints the address as the 32-bit word it holds in network byte order,
// read as a number of this machine, so the word's bytes in memory are the address.
bool is_any_or_loopback(std::string_view hex_address) {
    std::uint32_t word = 0;
    if (hex_address.size() != 8 || !parse_number(hex_address, word, 16)) return false;
    return word == htonl(INADDR_ANY) || word == htonl(INADDR_LOOPBACK);
}

std::string read_text(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool descriptors_hold(const std::string& fd_dir, std::string_view link) {
    DIR* dir = ::opendir(fd_dir.c_str());
    if (!dir) return false;
    bool found = false;
    // The text looked for has at most 29 characters ("socket:[", 20 digits, "]"), so a longer link
    // cut at 64 bytes can't match by mistake.
    char target[64];
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string entry = fd_dir + "/" + e->d_name;
        ssize_t n = ::readlink(entry.c_str(), target, sizeof target);
        if (n > 0 && std::string_view(target, static_cast<size_t>(n)) == link) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::optional<std::uint64_t> listening_socket_inode(std::string_view table, std::uint16_t port) {
    bool header = true;
    while (!table.empty()) {
        size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        if (std::exchange(header, false)) continue;
        const auto f = fields_of(line);
        // Field 1 is the local address and port, 3 the state and 9 the inode, hence at least ten
        // fields.
        if (f.size() < 10 || f[3] != kListenState) continue;
        const std::string_view local = f[1];
        const size_t colon = local.find(':');
        if (colon == std::string_view::npos) continue;
        std::uint32_t local_port = 0;
        // The port is printed in hexadecimal: 8080 stands as 1F90.
        if (!parse_number(local.substr(colon + 1), local_port, 16) || local_port != port) continue;
        if (!is_any_or_loopback(local.substr(0, colon))) continue;
        std::uint64_t inode = 0;
        if (parse_number(f[9], inode, 10)) return inode;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> socket_inode_owner(std::uint64_t inode) {
    const std::string link = fmt::format("socket:[{}]", inode);
    if (descriptors_hold("/proc/self/fd", link)) return static_cast<std::uint32_t>(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc) return std::nullopt;
    std::optional<std::uint32_t> owner;
    while (dirent* e = ::readdir(proc)) {
        std::uint32_t pid = 0;
        // This process was searched through /proc/self/fd above, so its own number is passed over.
        if (!parse_number(std::string_view(e->d_name), pid, 10) || pid == static_cast<std::uint32_t>(::getpid()))
            continue;
        if (descriptors_hold(fmt::format("/proc/{}/fd", pid), link)) {
            owner = pid;
            break;
        }
    }
    ::closedir(proc);
    return owner;
}

std::optional<std::uint32_t> port_owner(std::uint16_t port) {
    const auto inode = listening_socket_inode(read_text("/proc/net/tcp"), port);
    if (!inode) return std::nullopt;
    // A socket closed after the table was read also ends as 0.
    return socket_inode_owner(*inode).value_or(0);
}

}  // namespace vantrel::platform
