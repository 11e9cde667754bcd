#include "platform/folder_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace vantrel::platform {

void sync_folder(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace vantrel::platform
