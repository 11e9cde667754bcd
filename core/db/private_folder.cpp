#include "core/db/private_folder.hpp"

#include "core/storage/config.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace vantrel::core {

Status make_private_folders(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;   // another thread or process made it meanwhile
            return std::unexpected(errno_error(errno));
        }
        // mkdir's mode passes through the umask, which could take the owner's bits.
        (void)::chmod(it->c_str(), 0700);
    }
    return ok();
}

}  // namespace vantrel::core
