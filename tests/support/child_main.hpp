// Work a test runs in a fresh start of its own test program. A forked copy of the
// test program would inherit a process whose other threads (an earlier test's
// workers, the log sink, SQLite's) may hold a lock at that moment, and the child
// could wait for it forever, while its own threads race the copied state; a
// fresh start inherits none of them.
//
// A test file registers the work at namespace scope,
//     const bool kWriter = test::register_child_main("project-writer", [](std::string_view arg) { ...; });
// and a test starts it with start_child_main. The child runs no test: once the
// test program has started it runs the named work, and ends with what it returned.
// It inherits this process's environment (the test home's variables with it) but
// nothing else: a test double the work needs, it installs itself, and what it
// reports it writes to standard output.
#pragma once
#include "tests/support/child_process.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

using ChildMain = std::function<int(std::string_view arg)>;

// Returns true, for a namespace-scope constant to hold.
bool register_child_main(std::string name, ChildMain main);
// Work whose whole report is a text: written to standard output, ending in 0.
bool register_child_report(std::string name, std::function<std::string(std::string_view arg)> report);

// Starts this test program again, from within a test, to run the work registered
// under `name` with `arg`; the variables in `env` are set on top of this
// process's environment.
std::unique_ptr<ChildProcess> start_child_main(std::string_view name, std::string_view arg,
                                               const std::map<std::string, std::optional<std::string>>& env = {},
                                               ChildProcess::Input input = ChildProcess::Input::Null);

// Runs the work registered under `name` with `arg` in a fresh start of this
// program which, as root, first becomes the user nobody, so that folder
// permissions apply to it. Gives what the work wrote to standard output, or
// nothing when it didn't end in 0.
std::optional<std::string> run_child_main_as_other_user(std::string_view name, std::string_view arg);

}  // namespace vantrel::test
