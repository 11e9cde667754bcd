// A fresh home folder for one test: VANTREL_HOME and XDG_CONFIG_HOME point at
// new temporary folders (so the sealing key is a test one too) and the
// configuration is built again from them. Removed when the test ends.
#pragma once
#include "core/config.hpp"
#include "core/sqlite.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace vantrel::testing {

namespace fs = std::filesystem;

class FreshHome {
public:
    // `name` becomes part of the home folder's path (tests put a quote in it).
    explicit FreshHome(std::string_view name = "home") {
        std::string tmpl = (fs::temp_directory_path() / "vantrel-db-XXXXXX").string();
        root_ = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
        home_ = root_ / std::string(name);
        fs::create_directories(home_);
        fs::create_directories(root_ / "xdg");
        setenv("VANTREL_HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
        core::reset_config_for_tests();
    }
    ~FreshHome() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    const fs::path& root() const { return root_; }
    const fs::path& home() const { return home_; }
    fs::path data() const { return core::config()->data_dir; }

private:
    fs::path root_;
    fs::path home_;
};

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string first_bytes(const fs::path& p, size_t n) { return read_file(p).substr(0, n); }

inline const std::string kPlainHeader{"SQLite format 3\0", 16};

// A plain (unkeyed) SQLite file made by running sql on it.
inline void make_plain_db(const fs::path& p, std::string_view sql) {
    auto db = core::DbConn::open(p);
    ASSERT_TRUE(db) << db.error().text;
    auto r = db->exec(sql);
    ASSERT_TRUE(r) << r.error().text;
}

// Runs body in a child process and returns its exit status (-1 when it was
// killed by a signal). The child never returns into the test.
inline int in_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vantrel::testing
