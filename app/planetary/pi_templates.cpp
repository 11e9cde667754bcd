/*
 * Places template files in the game's folder without replacing anything that already has the name.
 * pi_templates_write makes the folder, opens it once and does the further work relative to that
 * descriptor: name_taken skips existing files, and place_file writes a temporary file and then
 * gives it its final name. Three ways of doing that last step are tried in turn, because not every
 * file system supports the first two. The form action takes its templates from the shared views
 * under their lock and writes them after letting it go.
 */
#include "app/planetary/pi_templates.hpp"

#include "app/planetary/pi_forms.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_views.hpp"
#include "core/db/backup.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

// With the five bytes of ".json" a file name comes to at most 255 bytes, the usual limit on Linux
// file systems.
constexpr size_t kMaxStemBytes = 250;

struct PlacingSlot {
    std::mutex mu;
    TemplatePlacing placing;
};

// Allocated once and never destroyed, so a thread still running at exit can use the mutex.
PlacingSlot& placing_slot() {
    static PlacingSlot* slot = new PlacingSlot;
    return *slot;
}

// Returns a copy with the real system calls filled in for whatever is not set, so the calls run
// outside the lock and one batch keeps the same functions throughout.
TemplatePlacing current_placing() {
    std::scoped_lock lock(placing_slot().mu);
    TemplatePlacing p = placing_slot().placing;
    if (!p.link) p.link = [](int dir, const char* from, const char* to) { return ::linkat(dir, from, dir, to, 0); };
    if (!p.rename_noreplace)
        p.rename_noreplace = [](int dir, const char* from, const char* to) {
            return ::renameat2(dir, from, dir, to, RENAME_NOREPLACE);
        };
    return p;
}

// Owns one descriptor and closes it on every return path. Copying is barred because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::string error_text(const fs::path& path, int err) {
    return fmt::format("{}: {}", path.string(), std::system_category().message(err));
}

// write may take only part of the bytes, so the loop drops what was written and goes on, and
// starts again after a signal. The fsync makes disk errors show up before the file counts as
// written.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return ::fsync(fd) == 0;
}

// 0, or the errno of the failure; the file is closed either way.
int write_new_file(int dir, const char* name, std::string_view bytes) {
    Fd fd(::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return errno;
    if (!write_all(fd.get(), bytes)) return errno ? errno : EIO;
    // Closed by hand because close can report a late write error that the destructor would drop.
    // release gives up ownership first, so the number is not closed a second time.
    if (::close(fd.release()) != 0) return errno;
    return 0;
}

// These errors mean that a hard link can't be made here, so the next method is worth trying;
// others end the attempt.
bool no_hard_links(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK; }
// renameat2 reports EINVAL when the file system doesn't know the no-replace flag.
bool no_noreplace(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

enum class Placed { Written, AlreadyThere };

// Puts the text under `file` unless something has that name by then.
Result<Placed> place_file(int dir, const fs::path& folder, const std::string& file, std::string_view text,
                          const TemplatePlacing& placing) {
    // Process id plus counter keeps the temporary names of parallel calls and processes apart.
    static std::atomic<uint64_t> counter{0};
    const std::string temp = fmt::format(".vantrel-{}-{}.part", ::getpid(), counter.fetch_add(1));
    if (int err = write_new_file(dir, temp.c_str(), text)) {
        ::unlinkat(dir, temp.c_str(), 0);
        return fail(error_text(folder / temp, err));
    }
    // Removes the temporary name on every later return. After a link the file lives on under its
    // final name; after a rename the temporary name is already gone and the failed unlink is
    // ignored.
    struct RemoveTemp {
        int dir;
        const std::string& name;
        ~RemoveTemp() { ::unlinkat(dir, name.c_str(), 0); }
    } remove_temp{dir, temp};

    // A link fails with EEXIST when the name is taken, so a file that appeared after the
    // name_taken check survives, and the new one shows up complete.
    if (placing.link(dir, temp.c_str(), file.c_str()) == 0) return Placed::Written;
    int err = errno;
    if (err == EEXIST) return Placed::AlreadyThere;
    if (!no_hard_links(err)) return fail(error_text(folder / file, err));

    if (placing.rename_noreplace(dir, temp.c_str(), file.c_str()) == 0) return Placed::Written;
    err = errno;
    if (err == EEXIST) return Placed::AlreadyThere;
    if (!no_noreplace(err)) return fail(error_text(folder / file, err));

    // Last resort: O_EXCL still refuses a taken name, but the text is written under the final
    // name, so a failure has to remove the partial file.
    Fd fd(::openat(dir, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        err = errno;
        if (err == EEXIST) return Placed::AlreadyThere;
        return fail(error_text(folder / file, err));
    }
    if (!write_all(fd.get(), text) || ::close(fd.release()) != 0) {
        err = errno ? errno : EIO;
        ::unlinkat(dir, file.c_str(), 0);
        return fail(error_text(folder / file, err));
    }
    return Placed::Written;
}

// True when the name is taken in the folder, by a link too; failures read as absent
// only when nothing is there.
Result<bool> name_taken(int dir, const fs::path& folder, const std::string& file) {
    struct stat st {};
    if (::fstatat(dir, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    return fail(error_text(folder / file, errno));
}

}  // namespace

std::string templates_written_text(size_t count) {
    return fmt::format(
        "Wrote {} template file{} to Documents\\EVE\\PlanetaryInteractionTemplates. In game they are under the "
        "colony's Templates list.",
        count, count == 1 ? "" : "s");
}

Result<fs::path> pi_templates_folder() {
    auto documents = core::documents_dir();
    if (!documents) return fail(std::string(kNoDocumentsFolderText));
    return *documents / "EVE" / "PlanetaryInteractionTemplates";
}

// Turns "a/b" into "a_b.json" and ".x" into "_.x.json". Different names can end up as the same
// file name, for example "a/b" and "a:b".
std::string pi_template_file_name(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 6);
    if (name.empty() || name.front() == '.') out += '_';
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u < 0x20 || u == 0x7f || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos;
        out += bad ? '_' : c;
    }
    if (out.size() > kMaxStemBytes) {
        // If a two-byte character sits at bytes 249 and 250, the cut moves from 250 to 249 and the
        // whole character goes.
        size_t cut = kMaxStemBytes;
        // Back up over continuation bytes so a character is never split.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out + ".json";
}

Result<std::vector<std::string>> pi_templates_write(const std::map<std::string, std::string>& templates) {
    std::vector<std::string> written;
    if (templates.empty()) return written;
    const fs::path folder = TRY(pi_templates_folder());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(fmt::format("{}: {}", folder.string(), ec.message()));
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return fail(error_text(folder, errno));
    const TemplatePlacing placing = current_placing();
    for (const auto& [name, text] : templates) {
        const std::string file = pi_template_file_name(name);
        if (TRY(name_taken(dir.get(), folder, file))) continue;
        // When the name was taken in the meantime the template is not reported as written. TRY
        // leaves at the first failure, so the names collected up to then are not returned.
        if (TRY(place_file(dir.get(), folder, file, text, placing)) == Placed::Written) written.push_back(name);
    }
    return written;
}

bool pi_template_file_exists(std::string_view name) {
    auto folder = pi_templates_folder();
    if (!folder) return false;
    struct stat st {};
    return ::fstatat(AT_FDCWD, (*folder / pi_template_file_name(name)).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<std::string> pi_templates_action() {
    const PiSettings settings = pi_settings_load();
    const std::string key = pi_view_key(pi_current_view(settings.systems));
    std::map<std::string, std::string> templates;
    {
        std::scoped_lock lock(pi_shared_lock());
        const auto& views = pi_shared().views;
        const auto it = views.find(key);
        if (it == views.end()) return fail(std::string(kPiPlanNotReadyText));
        templates = it->second->templates;
    }
    // Runs on a copy made under the lock, so slow disk work here does not hold up readers of the
    // views.
    const auto written = TRY(pi_templates_write(templates));
    if (written.empty()) return std::string(kTemplatesAllThereText);
    return templates_written_text(written.size());
}

void set_template_placing_for_tests(TemplatePlacing placing) {
    std::scoped_lock lock(placing_slot().mu);
    placing_slot().placing = std::move(placing);
}

}  // namespace vantrel::app
