// The server thread's channel, the wait for /health with its reasons, the health
// request itself and the reason for a server that failed.
#include "app/desktop/server_wait.hpp"

#include "tests/support/http_fake.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>


namespace vantrel::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(ServerErrorText, APortInUseIsNamedElseTheServerFailed) {
    struct Case {
        Error error;
        std::string want;
    };
    // An error from the operating system is recognised by its number, and some texts are
    // recognised without one. The bare text "Address already in use" with no number isn't among
    // them and gets the general message. The original text is kept at the end of either message.
    const Case cases[] = {
        {Error::os("Address already in use", EADDRINUSE),
         "Another program is using port 8770 on this PC. Close it and start Vantrel again (Address already in use)."},
        {{"bind: address already in use"},
         "Another program is using port 8770 on this PC. Close it and start Vantrel again (bind: address already in "
         "use)."},
        {{"os error 10048"},
         "Another program is using port 8770 on this PC. Close it and start Vantrel again (os error 10048)."},
        {{"Address already in use"}, "dashboard server failed: Address already in use"},
        // The same number from another source is not the busy port.
        {Error::sqlite("Address already in use", EADDRINUSE), "dashboard server failed: Address already in use"},
        {Error::os("Permission denied", EACCES), "dashboard server failed: Permission denied"},
        {{""}, "dashboard server failed: "},
    };
    for (const auto& c : cases) EXPECT_EQ(server_error_text(8770, c.error), c.want) << c.error.text;
}

TEST(StartupChannel, OneMessageThenClosed) {
    StartupChannel channel;
    std::optional<Error> got;
    EXPECT_EQ(channel.poll(got), StartupChannel::Poll::Empty);
    // Copies share one state: what is sent through this copy is polled from the other.
    StartupChannel sender = channel;   // the server thread's end
    sender.send(Error{"boom"});
    sender.send(std::nullopt);   // a second message is dropped
    ASSERT_EQ(channel.poll(got), StartupChannel::Poll::Message);
    EXPECT_EQ(got->text, "boom");
    // The sender hasn't been dropped, yet the channel already counts as closed, because the single
    // message has been taken.
    EXPECT_EQ(channel.poll(got), StartupChannel::Poll::SenderGone);

    StartupChannel quiet;
    // Dropping through a temporary copy closes the channel for the original too, so a reader can't
    // wait for ever on a thread that ended without a message.
    StartupChannel(quiet).drop_sender();
    EXPECT_EQ(quiet.poll(got), StartupChannel::Poll::SenderGone);
}

// The wait against a scripted world: the clock moves only when the wait sleeps.
struct World {
    Clock::time_point now = Clock::time_point{} + 1h;
    std::optional<std::uint32_t> owner;
    // The count of requests starts at 1 when compared, so the default of -1 means that the server
    // is never ready.
    int health_asked = 0, ready_on_ask = -1;
    std::function<void(int pass)> each_sleep;
    int sleeps = 0;

    ServerWaitDeps deps() {
        // The callbacks point back into this World, so it has to outlive the wait that uses them.
        return {
            .port_owner = [this](std::uint16_t) { return owner; },
            .health_answered = [this](std::uint16_t) { return ++health_asked == ready_on_ask; },
            .now = [this] { return now; },
            .sleep =
                [this](std::chrono::milliseconds d) {
                    EXPECT_EQ(d, 100ms);
                    // Time passes here and nowhere else. At 100 ms a sleep, the 15 second limit is
                    // reached after exactly 150 sleeps, and a test of the whole limit takes almost
                    // no real time.
                    now += d;
                    ++sleeps;
                    // Runs after the clock has moved, with the first sleep as pass 1. Whatever it
                    // sends is there for the wait's next look at the channel.
                    if (each_sleep) each_sleep(sleeps);
                },
            .own_pid = 4242,
        };
    }
};

TEST(ServerWait, ReadyOnlyWhenOurOwnListenerAnswers) {
    World w;
    StartupChannel channel;
    w.owner = 4242;
    w.ready_on_ask = 3;
    EXPECT_TRUE(wait_for_dashboard(channel, 8770, w.deps()));
    // The order is ask, sleep, ask, sleep, ask: the third request is answered, so two sleeps are
    // enough.
    EXPECT_EQ(w.health_asked, 3);
    EXPECT_EQ(w.sleeps, 2);   // the first request comes before any sleep
}

TEST(ServerWait, EndsWithTheReasonOfWhatHappened) {
    struct Case {
        std::string name;
        std::optional<std::uint32_t> owner;
        std::function<void(StartupChannel&, int pass)> server;
        std::string want;
    };
    // A message without an error, a dropped sender and silence are three different ends with three
    // different texts. When time runs out, the owner of the port picks the text: another process
    // is named by its number, while our own or no listener gives the plain time-out.
    const Case cases[] = {
        {"bind failed", std::nullopt,
         [](StartupChannel& c, int pass) {
             if (pass == 2) c.send(Error::os("Address already in use", EADDRINUSE));
         },
         "Another program is using port 8770 on this PC. Close it and start Vantrel again (Address already in use)."},
        {"ended without error", 4242,
         [](StartupChannel& c, int pass) {
             if (pass == 1) c.send(std::nullopt);
         },
         "dashboard server exited before ready"},
        {"thread gone", std::nullopt,
         [](StartupChannel& c, int pass) {
             if (pass == 1) c.drop_sender();
         },
         "dashboard server thread stopped"},
        {"never answers", 4242, nullptr, "dashboard did not become ready within 15 seconds"},
        {"nobody listens", std::nullopt, nullptr, "dashboard did not become ready within 15 seconds"},
        {"held elsewhere", 77, nullptr,
         "port 8770 is held by another program (process 77); close it and start Vantrel again"},
        {"held elsewhere, then the bind error", 77,
         [](StartupChannel& c, int pass) {
             // Pass 150 is the last sleep, at the 15 second limit itself. The bind error arriving
             // then must still win over the text about process 77, so the channel has to be looked
             // at once more before the wait gives up.
             if (pass == 150) c.send(Error::os("Address already in use", EADDRINUSE));
         },
         "Another program is using port 8770 on this PC. Close it and start Vantrel again (Address already in use)."},
    };
    for (const auto& c : cases) {
        World w;
        StartupChannel channel;
        w.owner = c.owner;
        // The callback refers to this round's channel and case, which both live until the wait has
        // returned.
        if (c.server) w.each_sleep = [&](int pass) { c.server(channel, pass); };
        const Status got = wait_for_dashboard(channel, 8770, w.deps());
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error().text, c.want) << c.name;
        // Another program's listener is never asked for /health.
        if (c.owner != 4242u) {
            // An absent owner also differs from 4242, so this covers the cases where nobody
            // listens as well.
            EXPECT_EQ(w.health_asked, 0) << c.name;
        }
        EXPECT_LE(w.sleeps, 150) << c.name;
    }
}

TEST(HealthRequest, ReadyOnlyWithTwoHundredAndOk) {
    test::HttpFake fake;
    fake.reply("GET", "/health", test::FakeReply::text(200, "ok"));
    EXPECT_TRUE(health_answered(fake.port()));
    const auto asked = fake.requests_to("GET", "/health");
    ASSERT_EQ(asked.size(), 1u);
    // The Host header has to carry the port as well as the address.
    EXPECT_EQ(asked[0].header("Host"), "127.0.0.1:" + std::to_string(fake.port()));
    EXPECT_EQ(asked[0].header("Connection"), "close");

    // The reply replaces the earlier one for the same path: a listener that answers with another
    // status isn't ready yet.
    fake.reply("GET", "/health", test::FakeReply::text(503, "starting"));
    EXPECT_FALSE(health_answered(fake.port()));
    fake.reply("GET", "/health", [] {
        test::FakeReply r = test::FakeReply::text(200, "ok");
        r.hang = true;   // a listener that never answers costs one read time-out, no more
        return r;
    }());
    // It gives up on its own, after the one request: the wait for it is only
    // bounded (generously) so that a request that never gives up fails here.
    auto hung = std::async(std::launch::async, [&] { return health_answered(fake.port()); });
    ASSERT_EQ(hung.wait_for(60s), std::future_status::ready) << "the request never gave up";
    EXPECT_FALSE(hung.get());
    // One request each for the 200, the 503 and the one that hung; a retry would make it four.
    EXPECT_EQ(fake.requests_to("GET", "/health").size(), 3u) << "no second try at the one that never answered";
    fake.stop();
    // With the fake stopped and nobody listening on the port asked, the refused connection has to
    // come back as a plain "not ready".
    EXPECT_FALSE(health_answered(test::free_loopback_port()));
}

TEST(ServerThread, ReportsTheBindErrorOfATakenPort) {
    test::TempHome home;
    // Keeps the port taken until the end of the test, so the server thread's bind is certain to
    // fail.
    test::LoopbackListener held;
    const std::uint16_t port = held.port();
    ASSERT_NE(port, 0);
    // server_thread is given no port, so it has to learn it from the environment, which must be
    // set before the thread starts.
    home.set_env("VANTREL_PORT", std::to_string(port));
    home.set_env("VANTREL_NO_JOBS", "1");

    StartupChannel channel;
    bool ended = false;
    // The channel is captured by value: the copy is the thread's end of the same state. The flag
    // is a plain bool, which is fine because it is read after the join.
    std::thread t([channel, &ended] { server_thread(channel, [&ended] { ended = true; }); });
    t.join();
    EXPECT_TRUE(ended);
    std::optional<Error> got;
    ASSERT_EQ(channel.poll(got), StartupChannel::Poll::Message);
    // A message can also be an empty one, meaning an end without error, so its content is checked
    // apart from its arrival.
    ASSERT_TRUE(got);
    // The number must survive the way through the channel, since the text alone, "Address already
    // in use", wouldn't be recognised as a busy port.
    EXPECT_TRUE(got->is_os(EADDRINUSE)) << got->text;
    EXPECT_EQ(server_error_text(port, *got),
              "Another program is using port " + std::to_string(port) +
                  " on this PC. Close it and start Vantrel again (Address already in use).");
}

}  // namespace
}  // namespace vantrel::app
