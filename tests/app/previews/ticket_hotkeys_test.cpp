// The trade ticket's hotkeys without a display: the keys taken and those
// another program holds, presses handed on one thread each, the request a
// press sends, and which answers give a notice.
#include "app/previews/ticket_hotkeys.hpp"

#include "app/market/trade_ticket.hpp"
#include "app/server/server_state.hpp"
#include "platform/toast.hpp"
#include "platform/wake_events.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/owned_threads.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// Stands in for the desktop's key grabs. The test fills held_elsewhere before the key thread
// starts and reads grabbed after it has ended, so these two need no lock; queued_ is shared with
// running code and is guarded by mutex_.
class FakeKeys : public platform::GlobalKeys {
public:
    std::set<uint16_t> held_elsewhere;
    std::vector<std::pair<int32_t, platform::KeyCombination>> grabbed;

    int connection_fd() override { return ready_.fd(); }
    // A refused key leaves no trace in grabbed, so the list shows exactly the ids and keys that
    // were granted, in the order they were asked for.
    bool grab(int32_t id, platform::KeyCombination keys) override {
        if (held_elsewhere.contains(keys.key)) return false;
        grabbed.emplace_back(id, keys);
        return true;
    }
    // The wake counter is drained before the queue is taken. In the other order, a press arriving
    // between the two steps would have its wake swallowed while its id stayed queued, and nothing
    // would wake the reader for it.
    std::vector<int32_t> take_presses() override {
        (void)ready_.drain();
        std::scoped_lock lock(mutex_);
        return std::exchange(queued_, {});
    }
    // The id is queued before the wake, so a reader woken by it finds the press. The lock is
    // released first, so that reader does not have to wait for it.
    void press(int32_t id) {
        {
            std::scoped_lock lock(mutex_);
            queued_.push_back(id);
        }
        (void)ready_.wake();
    }

private:
    platform::WakeCounter ready_;
    std::mutex mutex_;
    std::vector<int32_t> queued_;
};

class TicketHotkeys : public ::testing::Test {
protected:
    TicketHotkeys() { reset_server_state_for_tests(); }
    // Threads started for presses are joined before the state is reset, since one still running
    // could touch it afterwards. The list of keys in use is cleared as well, or the next test
    // would start with this one's F10.
    ~TicketHotkeys() override {
        test::join_owned_threads_now();
        reset_server_state_for_tests();
        set_hotkeys_in_use({});
    }
};

TEST_F(TicketHotkeys, TheFreeKeysAreTakenAndEachPressIsSentOnItsOwn) {
    FakeKeys keys;
    keys.held_elsewhere = {0x79};   // F10
    std::mutex mutex;
    std::condition_variable changed;
    // A multiset, because the presses are sent from separate threads and may finish in any order,
    // while two equal commands must still count as two.
    std::multiset<std::string> sent;
    std::stop_source stop;
    std::thread thread([&] {
        hotkey_thread(
            keys,
            [&](std::string_view command) {
                std::scoped_lock lock(mutex);
                sent.emplace(command);
                changed.notify_all();
            },
            stop.get_token());
    });
    const auto wait_for = [&](size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return sent.size() >= n; });
    };
    // Ids 1, 1 and 4 belong to granted keys and give three sends. Id 2 is the refused F10 and 9
    // belongs to no key, so waiting for more than three would run into the 5 s limit.
    for (int id : {1, 1, 2, 4, 9}) keys.press(id);
    EXPECT_TRUE(wait_for(3));
    stop.request_stop();
    thread.join();
    // With the key thread and the press threads all joined, a wrong fourth send would already be
    // in the set, and the results can be read without the lock.
    test::join_owned_threads_now();

    const uint8_t ctrl_alt = platform::kKeyControl | platform::kKeyAlt;
    // A refused key leaves a gap in the ids: F9 is 1, F11 is 3 and F12 is 4. The others are not
    // renumbered, so an id means the same command whichever keys are free.
    EXPECT_EQ(keys.grabbed, (std::vector<std::pair<int32_t, platform::KeyCombination>>{
                                {1, {ctrl_alt, 0x78}}, {3, {ctrl_alt, 0x7a}}, {4, {ctrl_alt, 0x7b}}}));
    EXPECT_EQ(hotkey_conflicts(), std::vector<std::string>{"Ctrl+Alt+F10"});
    EXPECT_EQ(hotkeys_in_use(), std::vector<int>{10}) << "the ticket page names it";
    EXPECT_EQ(sent, (std::multiset<std::string>{"ticket.next", "ticket.next", "ticket.skip"}))
        << "the taken key's id and an unknown one send nothing";
}

TEST_F(TicketHotkeys, APressSendsThePageRequestAndShowsTheMessageSilently) {
    // The whole request is compared byte for byte. The port appears in both Host and Origin, and
    // the length 25 is that of the JSON body at the end.
    EXPECT_EQ(hotkey_request_text("ticket.next", 8770, "abc123"),
              "POST /hotkey HTTP/1.1\r\nHost: 127.0.0.1:8770\r\nOrigin: http://127.0.0.1:8770\r\nX-vantrel-Token: abc123\r\n"
              "Content-Type: application/json\r\nContent-Length: 25\r\nConnection: close\r\n\r\n{\"command\":\"ticket.next\"}");

    struct Case {
        std::string_view answer;
        std::optional<std::string> message;
    };
    // Only a text message in a JSON object after the blank line counts. An answer with ok false
    // still gives its message, and escapes are decoded: the second case yields a real line break
    // and real quotes.
    const Case answers[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 29\r\n\r\n{\"message\":\"Buy — Tritanium\"}", "Buy — Tritanium"},
        {"HTTP/1.1 200 OK\r\n\r\n{\"ok\":false,\"message\":\"x\\n\\\"y\\\"\"}", "x\n\"y\""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 13\r\n{\"message\":1}", std::nullopt},   // no blank line
        {"HTTP/1.1 200 OK\r\n\r\nnot json", std::nullopt},
        {"HTTP/1.1 200 OK\r\n\r\n{\"message\":5}", std::nullopt},
        {"HTTP/1.1 200 OK\r\n\r\n[\"message\"]", std::nullopt},
        {"HTTP/1.1 200 OK\r\n\r\n{\"message\":\"cut", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : answers) EXPECT_EQ(hotkey_answer_message(c.answer), c.message) << c.answer;

    test::HttpFake server;
    server.reply("POST", "/hotkey", test::FakeReply::json(200, R"({"message":"Sell — Rifter next","ok":true})"));
    std::vector<std::string> shown;
    // The callback copies its views into strings, because the recorded notice is compared after
    // the call has returned.
    HotkeyTarget target{.port = server.port(),
                        .token = "tok",
                        .show = [&](std::string_view title, std::string_view body, std::string_view sound) {
                            shown.push_back(std::string(title) + "|" + std::string(body) + "|" + std::string(sound));
                        },
                        .read_limit = 300ms};
    send_hotkey_command("ticket.skip", target);
    // The notice is already there when send_hotkey_command returns, so the test needs no waiting
    // here.
    EXPECT_EQ(shown, std::vector<std::string>{"Trade ticket|Sell — Rifter next|" + std::string(platform::kToastSilentSound)});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("origin"), "http://127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(requests[0].header("x-vantrel-token"), "tok");
    EXPECT_EQ(requests[0].body, R"({"command":"ticket.skip"})");

    auto slow = test::FakeReply::json(200, R"({"message":"late"})");
    // The delay is five times the 300 ms read limit, so a slow machine is unlikely to blur the
    // outcome. The count stays at the one notice shown earlier.
    slow.delay = 1500ms;
    server.reply("POST", "/hotkey", slow);
    send_hotkey_command("ticket.next", target);
    EXPECT_EQ(shown.size(), 1u) << "an answer later than the read limit is dropped";
    // The target keeps the port of the stopped server, so this send has nobody to answer it and
    // must end quietly.
    server.stop();
    send_hotkey_command("ticket.next", target);
    EXPECT_EQ(shown.size(), 1u) << "no server: nothing";
}

}  // namespace
}  // namespace vantrel::app
