#include "tests/support/child_main.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <grp.h>
#include <unistd.h>

namespace vantrel::test {

namespace {

constexpr const char* kNameVariable = "VANTREL_TEST_CHILD_MAIN";
constexpr const char* kArgVariable = "VANTREL_TEST_CHILD_ARG";
constexpr const char* kUserVariable = "VANTREL_TEST_CHILD_AS_NOBODY";
constexpr int kUnknownWork = 97, kNoOtherUser = 3;
constexpr uid_t kNobody = 65534;
// Written before the work starts: what the test program printed on its way up
// comes before it, the work's report after.
constexpr std::string_view kWorkStarts = "\n[child work]\n";

std::map<std::string, ChildMain>& registry() {
    static std::map<std::string, ChildMain> mains;
    return mains;
}

// Runs before the first test, once every static of the program is built: in a
// child, the registered work instead of the tests.
class ChildMainRunner : public ::testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv(kNameVariable);
        if (!name) return;
        const char* arg = std::getenv(kArgVariable);
        if (std::getenv(kUserVariable) && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kNoOtherUser);
        std::fwrite(kWorkStarts.data(), 1, kWorkStarts.size(), stdout);
        std::fflush(stdout);
        int status = kUnknownWork;
        const auto main = registry().find(name);
        if (main == registry().end()) std::fprintf(stderr, "no child work is registered as \"%s\"\n", name);
        else {
            try {
                status = main->second(arg ? arg : "");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the child work \"%s\" threw: %s\n", name, e.what());
                status = kUnknownWork + 1;
            } catch (...) {
                std::fprintf(stderr, "the child work \"%s\" threw\n", name);
                status = kUnknownWork + 1;
            }
        }
        std::fflush(stdout);
        std::fflush(stderr);
        // Neither the tests nor the end of the test program: the work was all.
        ::_exit(status);
    }
};

}  // namespace

bool register_child_main(std::string name, ChildMain main) {
    static const bool runner_added = [] {
        ::testing::AddGlobalTestEnvironment(new ChildMainRunner);
        return true;
    }();
    registry().emplace(std::move(name), std::move(main));
    return runner_added;
}

bool register_child_report(std::string name, std::function<std::string(std::string_view arg)> report) {
    return register_child_main(std::move(name), [report = std::move(report)](std::string_view arg) {
        const std::string text = report(arg);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    });
}

std::unique_ptr<ChildProcess> start_child_main(std::string_view name, std::string_view arg,
                                               const std::map<std::string, std::optional<std::string>>& env,
                                               ChildProcess::Input input) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The child's environments are set up only when some test is to run, so it
    // is given the test that started it, which it never reaches.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        "--gtest_filter=" + (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("*"));
    auto child_env = env;
    child_env[kNameVariable] = std::string(name);
    child_env[kArgVariable] = std::string(arg);
    return std::make_unique<ChildProcess>(std::vector<std::string>{self.string(), filter}, child_env, input);
}

std::optional<std::string> run_child_main_as_other_user(std::string_view name, std::string_view arg) {
    auto child = start_child_main(name, arg, {{kUserVariable, "1"}});
    if (!child->started()) return std::nullopt;
    const auto status = child->wait(std::chrono::minutes(5));
    if (status != 0) {
        ADD_FAILURE() << "the child work \"" << name << "\" ended in "
                      << (status ? std::to_string(*status) : std::string("no time")) << "\n" << child->err();
        return std::nullopt;
    }
    const std::string out = child->out();
    const auto at = out.find(kWorkStarts);
    if (at == std::string::npos) return std::nullopt;
    return out.substr(at + kWorkStarts.size());
}

}  // namespace vantrel::test
