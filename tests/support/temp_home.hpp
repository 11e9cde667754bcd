// A fresh home folder for one test: VANTREL_HOME and XDG_CONFIG_HOME point into a
// new temporary folder (never the user's own), the EVE_ variables are cleared,
// the configuration is rebuilt, and by default a test sealer stands in for the
// user's seal key. Everything is put back and removed at the end, once the
// threads the test started have ended and the page cache's batched writes are
// written into the home. Also test
// bodies run in a forked child, whole-file reads and writes, folder listings,
// fresh temporary folders, and the modes files are made with.
#pragma once
#include "core/storage/seal.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vantrel::test {

namespace fs = std::filesystem;

// Seals without any key: the header and a format byte (so sealed log lines look
// like real ones), a marker, then the bytes XOR 0x5A so no plain text shows.
// It opens only what it sealed itself.
class TestSealer : public core::Sealer {
public:
    static constexpr std::string_view kMarker = "test-seal:";
    static constexpr std::string_view kNotMine = "not sealed by the test sealer";
    Result<std::string> protect(std::string_view plain) override;
    Result<std::string> unprotect(std::string_view blob) override;
};

class TempHome {
public:
    enum class Sealing { TestSealer, UserKey };
    // `home_name` names the VANTREL_HOME folder (tests put a quote in it).
    explicit TempHome(Sealing sealing = Sealing::TestSealer, std::string_view home_name = "home");
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const fs::path& root() const { return root_; }      // the temporary folder itself
    const fs::path& home() const { return home_; }      // VANTREL_HOME
    fs::path config_home() const { return root_ / "config"; }   // XDG_CONFIG_HOME
    fs::path data() const;                               // the configuration's data folder

    // Sets (or with nullopt removes) a variable until the end of the test.
    void set_env(const std::string& name, std::optional<std::string> value);

private:
    fs::path root_, home_;
    std::map<std::string, std::optional<std::string>> saved_;
    std::shared_ptr<core::Sealer> previous_sealer_;
};

// Requests the shutdown, joins every thread the program started (those of the
// test and any still left from earlier ones) and clears the shutdown again. A
// thread that does not end within minutes fails the test, `when` saying where.
void end_test_threads(std::string_view when);

// Runs `body` in a forked child and returns its exit status (-1 when it was
// killed by a signal). The child never returns into the test.
int in_child(const std::function<int()>& body);

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, std::string_view bytes);
// The names of the folder's entries.
std::set<std::string> names_in(const fs::path& dir);

// A new folder "{prefix}-XXXXXX" in the system's temporary folder; empty when
// none could be made.
fs::path make_temp_dir(std::string_view prefix);

// The permission bits of a path, or -1 when it isn't there.
int mode_of(const fs::path& path);

// Sets the process's umask until the end of the scope.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned saved_;
};

}  // namespace vantrel::test
