/*
 * Versions files from a stat, so a caller can tell whether what it kept is still current. The
 * process-wide count of own changes goes into each look through the probe cache, so counting a
 * change makes the next reader stat again.
 */
#include "core/storage/own_changes.hpp"

#include "base/siphash.hpp"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::core {
namespace {

std::atomic<uint64_t> g_changes{0};

uint64_t stat_version(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    std::string bytes;
    // Device and inode are mixed in because a file renamed into place can match the old one in
    // size and time.
    for (const uint64_t v : {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), uint64_t(st.st_mtim.tv_sec),
                             uint64_t(st.st_mtim.tv_nsec)})
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return siphash13(0, 0, bytes) | 1;   // never 0, the number of a missing file
}

}  // namespace

uint64_t own_changes() { return g_changes.load(std::memory_order_acquire); }
void note_commit() { g_changes.fetch_add(1, std::memory_order_release); }
void note_file_replaced() { g_changes.fetch_add(1, std::memory_order_release); }

uint64_t file_version(const std::filesystem::path& file, ProbeCache& probes) {
    // The count is read before the stat runs, so a change counted meanwhile causes another look.
    return probes.get(std::hash<std::string_view>{}(file.native()), own_changes(), [&] { return stat_version(file); });
}

uint64_t characters_file_version(const std::filesystem::path& file) {
    static ProbeCache* probes = new ProbeCache(kOtherProgramsShowWithin);
    return file_version(file, *probes);
}

}  // namespace vantrel::core
