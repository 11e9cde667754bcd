/*
 * Unpacks a zip held in memory in two passes. The first reads every entry's name and attributes
 * into a plan and refuses the whole zip at the first one that isn't allowed; the second creates
 * folders and files from that plan, finding the data by zip index. Problems in the zip give one
 * fixed text, failed system calls the system's own error. A failure in the second pass leaves what
 * was already written for the caller to remove.
 */
#include "app/update/update_unpack.hpp"

#include "core/storage/file_io.hpp"
#include "platform/private_files.hpp"

#include <zip.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

// Used for entries without Unix attributes and for those whose permission bits are all zero.
constexpr mode_t kDefaultFileMode = 0644;
// Neither set-id bits nor write access for others come from a zip.
constexpr mode_t kModeMask = 0755;

// Discarding suits an archive opened only for reading: there are no changes to write back.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// One planned entry. The mode applies to files only; folders get theirs from
// create_private_folders.
struct Entry {
    zip_uint64_t index = 0;
    std::string name;   // without a trailing "/"
    bool folder = false;
    mode_t mode = kDefaultFileMode;
};

std::unexpected<Error> refused() { return fail(std::string(kUnpackFailedText)); }
std::unexpected<Error> system_failure(int err) {
    return fail_os("Couldn't unpack: " + core::errno_error(err).text, err);
}

// Refuses absolute names, since joining one to the destination would drop the destination, and
// names with a whole part "..": "bin/../x" fails at its second part, while "a..b/c" passes.
bool safe_name(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    while (!name.empty()) {
        const size_t slash = name.find('/');
        if (name.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) break;
        name.remove_prefix(slash + 1);
    }
    return true;
}

// Every entry checked before a byte is written, so a refused zip leaves nothing behind.
Result<std::vector<Entry>> plan_entries(zip_t* za) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // Tested before the cast, which would turn -1 into a huge count.
    if (count < 0) return refused();
    std::vector<Entry> entries;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(za, i, 0);
        if (!raw || !safe_name(raw)) return refused();
        Entry e{i, raw};
        if (e.name.ends_with('/')) e.folder = true;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) != 0) return refused();
        if (opsys == ZIP_OPSYS_UNIX) {
            // The Unix mode sits in the upper 16 bits: 0x81ED0000 gives 0100755, a regular file
            // with permissions 0755.
            const auto unix_mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = unix_mode & S_IFMT;
            if (type == S_IFDIR) e.folder = true;
            else if (type != 0 && type != S_IFREG) return refused();   // links, devices, pipes
            // The mask turns 0664 into 0644 and 04755 into 0755.
            if (!e.folder && (unix_mode & 0777) != 0) e.mode = unix_mode & kModeMask;
        }
        while (e.name.ends_with('/')) e.name.pop_back();
        if (e.name.empty()) return refused();
        entries.push_back(std::move(e));
    }
    return entries;
}

// write may take fewer bytes than asked: if 40,000 of 65,536 are taken, the loop goes on with the
// remaining 25,536. An interrupted call is repeated.
Status write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_failure(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return ok();
}

Status extract_file(zip_t* za, const Entry& e, const fs::path& target, std::vector<char>& buffer) {
    // A zip may list a file before its folder, or never list the folder.
    if (auto made = platform::create_private_folders(target.parent_path()); !made) return system_failure(made.error().code);
    // Opened before the target is created, so an entry that can't be opened leaves no empty file.
    std::unique_ptr<zip_file_t, ZipFileClose> in(zip_fopen_index(za, e.index, 0));
    if (!in) return refused();
    // O_EXCL and O_NOFOLLOW: the folder is new, so anything already there came from this zip.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.mode);
    // A second entry with the same name ends here, because O_EXCL refuses the file made by the
    // first.
    if (fd < 0) return system_failure(errno);
    Status done = ok();
    // open's mode is reduced by the umask: under 077, 0755 would become 0700. This sets the
    // planned mode exactly.
    if (::fchmod(fd, e.mode) != 0) done = system_failure(errno);
    while (done) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0) done = refused();   // damaged data or a failed checksum
        if (n <= 0) break;
        done = write_all(fd, buffer.data(), static_cast<size_t>(n));
    }
    // Closed on each path once open; a close error is reported only when nothing failed earlier,
    // so the first cause is kept.
    if (::close(fd) != 0 && done) done = system_failure(errno);
    return done;
}

}  // namespace

Status unpack_update(std::string_view zip_bytes, const fs::path& destination) {
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes in place: the zip is never copied.
    zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return refused();
    }
    // On success the archive takes over the source; on failure the source is still ours, hence the
    // zip_source_free below.
    std::unique_ptr<zip_t, ZipDiscard> za(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(source);
        return refused();
    }
    auto entries = TRY(plan_entries(za.get()));

    // Made only after the plan is accepted, so a refused zip doesn't even create the folder.
    if (auto made = platform::create_private_folders(destination); !made) return system_failure(made.error().code);
    // One 64 KiB buffer serves all files in turn.
    std::vector<char> buffer(1 << 16);
    for (const Entry& e : entries) {
        const fs::path target = destination / e.name;
        if (e.folder) {
            if (auto made = platform::create_private_folders(target); !made) return system_failure(made.error().code);
            continue;
        }
        TRY_VOID(extract_file(za.get(), e, target, buffer));
    }
    return ok();
}

}  // namespace vantrel::app
