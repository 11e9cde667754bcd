// The process-wide stores shared by handlers, jobs and the desktop program.
#include "app/server/server_state.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace vantrel::app {
namespace {

// Each test starts from the stores as a new process has them, and leaves them so.
class FreshState : public ::testing::Test {
protected:
    void SetUp() override { reset_server_state_for_tests(); }
    void TearDown() override { reset_server_state_for_tests(); }
};
struct StatusText : FreshState {};
struct HotkeyConflicts : FreshState {};
struct UnencryptedFiles : FreshState {};
struct DesktopEvents : FreshState {};

TEST_F(StatusText, StartsEmptyAndKeepsTheLastWrite) {
    EXPECT_EQ(status_text(), "");
    // A text built at run time goes through one setter and a literal through the other. Both write
    // the same store, so the last call wins whichever setter made it.
    const std::string text = "Star map 40% downloaded";
    set_status_text(text);
    EXPECT_EQ(status_text(), text);
    set_status_string("Scan finished");
    EXPECT_EQ(status_text(), "Scan finished");
    set_status_text("");
    EXPECT_EQ(status_text(), "");
}

// Each writer stores 64 copies of its own letter, 'a' to 'h', so a whole read is one letter
// repeated. A read that mixed two writes would differ from its first letter repeated.
TEST_F(StatusText, ManyWritersNeverTearTheText) {
    // A jthread joins in its destructor, so even an ASSERT that returns early waits for the
    // writers before TearDown resets the store.
    std::vector<std::jthread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([i] {
            for (int k = 0; k < 2000; ++k) set_status_string(std::string(64, static_cast<char>('a' + i)));
        });
    for (int k = 0; k < 2000; ++k) {
        std::string s = status_text();
        // The reader may get here before any writer has stored a text, and s[0] stands for a
        // letter only when there is one.
        if (!s.empty()) {
            ASSERT_EQ(s, std::string(64, s[0]));
        }
    }
}

TEST_F(HotkeyConflicts, NothingUntilARegistrationFailed) {
    EXPECT_FALSE(hotkey_conflicts());
    add_hotkey_conflict("Ctrl+Alt+F10");
    auto list = hotkey_conflicts();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, std::vector<std::string>{"Ctrl+Alt+F10"});
}

TEST_F(UnencryptedFiles, ReplacedWhole) {
    EXPECT_TRUE(unencrypted_files().empty());
    set_unencrypted_files({"vantrel.db", "characters.json"});
    EXPECT_EQ(unencrypted_files(), (std::vector<std::string>{"vantrel.db", "characters.json"}));
    // A second set drops the earlier names rather than adding to them, so an empty list clears the
    // store.
    set_unencrypted_files({});
    EXPECT_TRUE(unencrypted_files().empty());
}

TEST_F(DesktopEvents, DeliveredToTheFirstSinkOnlyAndNeverFail) {
    post_desktop_event("/");   // no window yet: nothing happens
    std::vector<std::string> got;
    register_desktop_event_sink([&](std::string path) {
        if (path == "/boom") throw std::runtime_error("window gone");
        got.push_back(std::move(path));
        return true;
    });
    register_desktop_event_sink([](std::string) -> bool { ADD_FAILURE() << "second sink used"; return true; });
    post_desktop_event("/previews");
    // The throw comes before push_back, so "/boom" is missing from got. It must neither leave
    // post_desktop_event nor cost the sink its registration, since the next event still has to
    // arrive.
    post_desktop_event("/boom");
    post_desktop_event("/previews/open?name=Ava");
    EXPECT_EQ(got, (std::vector<std::string>{"/previews", "/previews/open?name=Ava"}));
}

}  // namespace
}  // namespace vantrel::app
