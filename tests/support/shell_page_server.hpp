// For browser tests: a loopback router that serves the real shell and /static/
// files around one page whose content a test function gives on every load, and
// the same for a router of a test's own pages. What the page starts (the
// shell's status refresh) ends with the object.
#pragma once
#include "app/server/router.hpp"
#include "tests/support/served_router.hpp"

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::test {

// Serves `router` on loopback with the UI's own routes (the shell's /static/
// files among them) added and the shell's templates in its state; the failure
// as text when the templates don't load or nothing listens.
std::expected<std::unique_ptr<ServedRouter>, std::string> serve_with_shell(app::Router router);

class ShellPageServer {
public:
    // GET `path` answers the shell for `page_key` around content().
    ShellPageServer(std::string path, std::string page_key, std::function<std::string()> content);
    ~ShellPageServer();
    ShellPageServer(const ShellPageServer&) = delete;
    ShellPageServer& operator=(const ShellPageServer&) = delete;

    // Empty when the router listens.
    const std::string& failure() const { return failure_; }
    std::string origin() const;
    int loads() const { return loads_; }

private:
    std::atomic<int> loads_ = 0;
    std::unique_ptr<ServedRouter> server_;
    std::string failure_;
};

}  // namespace vantrel::test
