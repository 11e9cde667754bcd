// Opening the browser: the launcher found on PATH gets the address as its one
// argument with no shell in between, the call returns while the launcher still
// runs, the launcher is reaped, and a launcher that can't start is an error.
#include "platform/browser.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Browser : public ::testing::Test {
protected:
    fs::path dir;
    std::optional<std::string> old_path;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vantrel-browser-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        if (const char* p = std::getenv("PATH")) old_path = p;
    }
    void TearDown() override {
        if (old_path) ::setenv("PATH", old_path->c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A launcher on PATH that writes its arguments down, then waits for "go".
    void install_launcher() {
        const fs::path script = dir / "xdg-open";
        std::ofstream(script) << fmt::format(
            "#!/bin/sh\n{{ echo \"$#\"; printf '%s\\n' \"$@\"; }} > '{0}/args.tmp' && mv '{0}/args.tmp' '{0}/args'\n"
            "while [ ! -e '{0}/go' ]; do sleep 0.01; done\n",
            dir.string());
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", (dir.string() + ":" + old_path.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    std::optional<std::string> wait_for_file(const fs::path& p) {
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(5ms)) {
            if (fs::exists(p)) {
                std::ostringstream s;
                s << std::ifstream(p).rdbuf();
                return s.str();
            }
        }
        return std::nullopt;
    }
    // True once no process has this one as its parent, zombies included. Looked up
    // in /proc, since waiting here would reap the child in the opener's place.
    static bool children_reaped() {
        const std::string me = std::to_string(::getpid());
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(5ms)) {
            bool any = false;
            for (const auto& entry : fs::directory_iterator("/proc")) {
                std::ifstream stat(entry.path() / "stat");
                std::string line;
                if (!std::getline(stat, line)) continue;
                // pid (comm) state ppid ...: the name may hold blanks, so read after its ")".
                std::istringstream rest(line.substr(line.rfind(')') + 1));
                std::string state, ppid;
                rest >> state >> ppid;
                any = any || ppid == me;
            }
            if (!any) return true;
        }
        return false;
    }
};

TEST_F(Browser, TheAddressIsTheLaunchersOneArgumentWithoutAShell) {
    install_launcher();
    const std::string url = "https://login.example/authorize?a=1&b=$(touch pwned);c 'd' `id`";
    ASSERT_TRUE(open_in_browser(url));
    // The launcher is still waiting: the call did not wait for it.
    auto args = wait_for_file(dir / "args");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));

    std::ofstream(dir / "go") << "";
    EXPECT_TRUE(children_reaped());
}

TEST_F(Browser, ALauncherThatCantStartIsAnError) {
    ::setenv("PATH", dir.string().c_str(), 1);   // no xdg-open there
    auto opened = open_in_browser("https://login.example/");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "Couldn't open the page in your browser (2).");
    EXPECT_TRUE(opened.error().is_os(ENOENT));
}

}  // namespace
}  // namespace vantrel::platform
