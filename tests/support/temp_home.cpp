#include "tests/support/temp_home.hpp"

#include "app/pagekit/page_cache.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/storage/config.hpp"
#include "core/storage/own_changes.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::test {

namespace {

constexpr char kXor = 0x5A;

// How long a test's threads may take to end once the shutdown is requested: far
// beyond any work that watches it, even under a sanitizer on a busy machine, so
// it only keeps a thread that never ends from hanging the whole program. The
// program's own wait (a few seconds) would leave a slow thread running into the
// next test, logging into its sink and reading its clock.
constexpr auto kThreadsEnd = std::chrono::minutes(3);

std::string header_and_marker() {
    std::string h(core::kSealHeader);
    h += '\x01';
    h += TestSealer::kMarker;
    return h;
}

}  // namespace

Result<std::string> TestSealer::protect(std::string_view plain) {
    std::string blob = header_and_marker();
    for (char c : plain) blob += static_cast<char>(c ^ kXor);
    return blob;
}

Result<std::string> TestSealer::unprotect(std::string_view blob) {
    const std::string head = header_and_marker();
    if (!blob.starts_with(head)) return fail_os(std::string(kNotMine), EBADMSG);
    std::string plain;
    for (char c : blob.substr(head.size())) plain += static_cast<char>(c ^ kXor);
    return plain;
}

void end_test_threads(std::string_view when) {
    request_shutdown();
    const auto running = app::join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + kThreadsEnd);
    reset_shutdown_for_tests();
    if (!running.empty()) ADD_FAILURE() << fmt::format("threads still running {}: {}", when, fmt::join(running, ", "));
}

TempHome::TempHome(Sealing sealing, std::string_view home_name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    home_ = root_ / std::string(home_name);
    fs::create_directories(home_);
    set_env("VANTREL_HOME", home_.string());
    set_env("XDG_CONFIG_HOME", config_home().string());
    for (const char* name : {"EVE_CONTACT", "EVE_CLIENT_ID", "EVE_CALLBACK_URL"}) set_env(name, std::nullopt);
    core::reset_config_for_tests();
    if (sealing == Sealing::TestSealer) previous_sealer_ = core::set_sealer(std::make_shared<TestSealer>());
}

TempHome::~TempHome() {
    // Work the test started in this home ends in it: past this point it would
    // read the environment while it is put back (glibc's getenv beside a setenv
    // may read freed memory) and write into a folder being removed.
    end_test_threads("as the test's home goes");
    // The page visits and uses still batched are this home's: written to its own
    // file now, they reach no later test's home.
    app::reset_page_cache_for_tests();
    if (previous_sealer_) core::set_sealer(previous_sealer_);
    for (const auto& [name, value] : saved_) {
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    core::reset_config_for_tests();
    std::error_code ec;
    // A test may have taken the owner's rights away to see a write fail.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

fs::path TempHome::data() const { return core::config()->data_dir; }

void TempHome::set_env(const std::string& name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
}

int in_child(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A file the test wrote is this process's change: what was kept of it goes.
    core::note_file_replaced();
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

fs::path make_temp_dir(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

int mode_of(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

ScopedUmask::ScopedUmask(unsigned mask) : saved_(::umask(static_cast<mode_t>(mask))) {}
ScopedUmask::~ScopedUmask() { ::umask(static_cast<mode_t>(saved_)); }

}  // namespace vantrel::test
