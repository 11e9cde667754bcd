/*
 * Drives the ESI client against a local fake HTTP server and a fake clock that records the sleeps
 * asked of it. A test scripts replies, builds a client, reads through esi_fetch, then compares the
 * result with the requests the server saw, the sleeps, and what reached the memory and disk
 * stores. The memory store outlives a single client, so tests that need a new request clear it or
 * move the clock past the expiry. A tracker scope on the reading thread stands for a page and
 * decides whether old data may be shown; deadlines run on the real steady clock instead of the
 * fake one.
 */
#include "core/esi/esi_client.hpp"

#include "core/db/db.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_store.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <future>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using test::EsiTestEnv;
using test::FakeReply;
using test::HttpFake;

// ESI's own clock in these tests, far from the local (fake) one, so a reply's
// lifetime must come from Expires minus Date.
constexpr double kServerNow = 1'600'000'000;

// Gives the date form HTTP headers use, in GMT and with fractions of a second cut off:
// 1'600'000'000 becomes "Sun, 13 Sep 2020 12:26:40 GMT".
std::string http_date(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// A lifetime of 0 is not the same as none: 0 sends Expires equal to Date, a reply that is expired
// on arrival, while nullopt adds neither header.
FakeReply ok_json(std::string body, std::optional<std::string> etag, std::optional<double> lifetime) {
    auto r = FakeReply::json(200, std::move(body));
    if (etag) r.with_header("ETag", *etag);
    if (lifetime) {
        r.with_header("Date", http_date(kServerNow));
        r.with_header("Expires", http_date(kServerNow + *lifetime));
    }
    return r;
}

// The default body's "boom" is the word that expected error texts quote after the status and the
// path.
FakeReply status_reply(int status, std::string body = "{\"error\":\"boom\"}") {
    return FakeReply::json(status, std::move(body));
}

// Turns standard base64 into the form used inside a JWT: the two letters that are special in URLs
// are swapped and the padding is dropped, so "a" goes from "YQ==" to "YQ".
std::string base64url(std::string_view bytes) {
    std::string s = base64_encode(bytes);
    for (char& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!s.empty() && s.back() == '=') s.pop_back();
    return s;
}

// The outer parts are the same for all tokens made here; the payload in the middle is what the
// pilot key is read from.
std::string jwt(std::string_view payload) { return "eyJhbGciOiJSUzI1NiJ9." + base64url(payload) + ".c2ln"; }

// A pilot that counts how often it is asked, with a token or a failure.
class CountingToken final : public TokenSource {
public:
    explicit CountingToken(std::expected<std::string, std::string> answer) : answer_(std::move(answer)) {}
    std::expected<std::string, std::string> token() const override {
        ++asked;
        return answer_;
    }
    // Mutable because token() is const, and atomic so that calls from several threads are counted
    // correctly.
    mutable std::atomic<int> asked{0};

private:
    std::expected<std::string, std::string> answer_;
};

// A page being built: while the object lives, reads are recorded in its tracker under the given
// mode. The tracker is declared before the scope because members are set up in that order and the
// scope is made from it. Tests bound the page with a block or an optional.
struct Tracked {
    explicit Tracked(TrackMode mode) : tracker(std::make_shared<RequestTracker>()), scope(std::make_pair(tracker, mode)) {}
    TrackerHandle tracker;
    TrackScope scope;
};

class EsiFetchTest : public ::testing::Test {
protected:
    // Must stay above env, which is built from this server's address and is destroyed before it.
    HttpFake fake;
    EsiTestEnv env{fake.base_url()};

    EsiClient anonymous() {
        auto c = esi_client();
        // EXPECT and not ASSERT, since ASSERT returns nothing and can't be used in a function that
        // returns a value.
        EXPECT_TRUE(c) << (c ? "" : esi_error_text(c.error()));
        return *c;
    }
    EsiClient with_pilot(std::shared_ptr<const TokenSource> pilot) {
        auto c = esi_client_build(std::move(pilot));
        EXPECT_TRUE(c);
        return *c;
    }
    // Looks into the cache file itself rather than through the store's functions, so a test sees
    // what was really written. The keys come sorted, which lets them be compared with a fixed
    // list; a file that can't be opened gives an empty list.
    std::vector<std::string> disk_keys() {
        std::vector<std::string> keys;
        auto db = open_connection(env.data_dir() / "esi_cache.db");
        if (!db) return keys;
        auto st = db->prepare("SELECT key FROM replies ORDER BY key");
        if (!st) return keys;   // no table: nothing was ever stored
        while (st->step().value_or(false)) keys.push_back(st->col_text(0));
        return keys;
    }
    // When the row was last written. Comparing it before and after a read tells a rewritten row
    // from an untouched one even when the body is the same.
    std::optional<double> disk_saved(const std::string& key) {
        auto db = open_connection(env.data_dir() / "esi_cache.db");
        auto st = db->prepare("SELECT saved FROM replies WHERE key = ?1");
        st->bind(1, key);
        if (!st->step().value_or(false)) return std::nullopt;
        return st->col_double(0);
    }
};

// Folds success and failure into one string, so a table of cases needs a single expected text for
// either outcome.
std::string text_of(const EsiResult<EsiReply>& r) {
    return r ? boost::json::serialize(r->json) : "error: " + esi_error_text(r.error());
}

// ---------------------------------------------------------------- building

TEST(EsiClientBuild, RefusesContactsThatCantBeSent) {
    struct Case { std::string contact; std::optional<std::string> error; };
    // The placeholder is recognised whatever its case and with spaces around it. The contact ends
    // up in the User-Agent header, so a line break, another control character or a letter outside
    // ASCII is refused; a tab is the control character that passes.
    const Case cases[] = {
        {" UnSet ", "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access."},
        {"unset", "CCP asks for a contact before the app may read anything. Save an email or web address on EVE access."},
        {"pilöt@example.com", std::string(kContactUnsendableText)},
        {"pilot\n@example.com", std::string(kContactUnsendableText)},
        {"pilot\x01@example.com", std::string(kContactUnsendableText)},
        {"pilot\t@example.com", std::nullopt},
        {"https://example.com/~pilot", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new environment per case, because the contact is read from it when the client is
        // built.
        EsiTestEnv env(std::nullopt, c.contact);
        auto client = esi_client();
        if (c.error) {
            ASSERT_FALSE(client) << c.contact;
            // Status 0 with an empty path marks a failure before any request; the message is then
            // shown bare, without the bracketed status and path.
            EXPECT_EQ(client.error().status, 0);
            EXPECT_EQ(client.error().path, "");
            EXPECT_EQ(esi_error_text(client.error()), *c.error);
        } else {
            ASSERT_TRUE(client) << c.contact << ": " << esi_error_text(client.error());
            EXPECT_EQ(client->transport->user_agent, "vantrel/0.7.23 (" + c.contact + ")");
            EXPECT_EQ(client->retries, 3u);
            EXPECT_FALSE(client->character_id);
        }
    }
}

TEST(EsiClientBuild, TheBaseOverrideTakesPlainHttpOnlyForLoopback) {
    struct Case { const char* base; std::optional<std::string> error; std::string used; };
    // A final slash is dropped, since the paths bring their own leading one. Plain http passes for
    // the loopback names and is refused for another host, with the offending address quoted in the
    // message.
    const Case cases[] = {
        {nullptr, std::nullopt, "https://esi.evetech.net"},
        {"https://esi.example.org/", std::nullopt, "https://esi.example.org"},
        {"http://127.0.0.1:9", std::nullopt, "http://127.0.0.1:9"},
        {"http://localhost:9", std::nullopt, "http://localhost:9"},
        {"http://esi.example.org",
         "VANTREL_ESI_BASE is not usable: \"http://esi.example.org\" must use https (plain http only for localhost, "
         "127.0.0.1 or ::1)",
         ""},
    };
    for (const auto& c : cases) {
        // A null base leaves the override unset; building a string from a null pointer is not
        // allowed, so the case needs its own branch.
        EsiTestEnv env(c.base ? std::optional<std::string>(c.base) : std::nullopt);
        auto client = esi_client();
        if (c.error) {
            ASSERT_FALSE(client) << c.base;
            EXPECT_EQ(esi_error_text(client.error()), *c.error);
        } else {
            ASSERT_TRUE(client) << (c.base ? c.base : "default");
            EXPECT_EQ(client->transport->base, c.used);
        }
    }
}

// Held: a read esi_fetch answers from memory with no request, so a reader may
// skip the thread it would start for a read that waits on ESI.
TEST_F(EsiFetchTest, AReplyIsHeldWhileFreshAndWithNoFurtherPage) {
    fake.reply("GET", "/one", ok_json("[1]", std::nullopt, 60));
    // Even a fresh reply isn't held when X-Pages says 3, as the reader would still go to ESI for
    // pages 2 and 3. With X-Pages 1 there is nothing left to ask for.
    fake.reply("GET", "/paged", ok_json("[1]", std::nullopt, 60).with_header("X-Pages", "3"));
    fake.reply("GET", "/single", ok_json("[1]", std::nullopt, 60).with_header("X-Pages", "1"));
    const EsiClient client = anonymous();
    EXPECT_FALSE(esi_reply_held(client, "/one")) << "never read";
    for (std::string_view path : {"/one", "/paged", "/single"}) ASSERT_TRUE(esi_fetch(client, path));
    EXPECT_TRUE(esi_reply_held(client, "/one"));
    EXPECT_TRUE(esi_reply_held(client, "one")) << "the path as esi_fetch takes it";
    EXPECT_FALSE(esi_reply_held(client, "/one", {{"page", "2"}})) << "another query";
    EXPECT_FALSE(esi_reply_held(client, "/paged")) << "more pages to read";
    EXPECT_TRUE(esi_reply_held(client, "/single"));
    // One second past the 60-second lifetime.
    env.clock.advance(61);
    EXPECT_FALSE(esi_reply_held(client, "/one")) << "expired";
}

TEST_F(EsiFetchTest, OneSharedTransportUntilTheContactChanges) {
    auto a = anonymous();
    auto b = anonymous();
    // The pointers are compared, so equal means the very same object and not just the same
    // settings.
    EXPECT_EQ(a.transport, b.transport);
    // The contact is looked at when a client is built: the next client gets a new transport, while
    // those already built are not touched.
    env.set_contact("other@example.com");
    auto c = anonymous();
    EXPECT_NE(a.transport, c.transport);
    EXPECT_EQ(c.transport->user_agent, "vantrel/0.7.23 (other@example.com)");

    // The older client keeps its own setup and still works.
    fake.reply("GET", "/status/", ok_json("{}", std::nullopt, std::nullopt));
    ASSERT_TRUE(esi_fetch(a, "/status/"));
    ASSERT_TRUE(esi_fetch(c, "/status/"));
    const auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");
    EXPECT_EQ(reqs[1].header("User-Agent"), "vantrel/0.7.23 (other@example.com)");
}

// ---------------------------------------------------------------- requests

TEST_F(EsiFetchTest, SendsTheDefaultHeadersAndTheQueryAsGiven) {
    // Answers whatever path is asked for, so the targets the client really sent can be read from
    // the log.
    fake.set_fallback([](const test::FakeRequest&) { return FakeReply::json(200, "[]"); });
    auto client = anonymous();
    // A path without a leading slash gets one and an empty path becomes "/". The query keeps the
    // order given and is form-encoded: in "Jita 4-4&x" the space turns into "+" and "&" into
    // "%26".
    ASSERT_TRUE(esi_fetch(client, "markets/10000002/orders/", {{"type_id", "34"}, {"order_type", "sell"}}));
    ASSERT_TRUE(esi_fetch(client, "", {}));
    ASSERT_TRUE(esi_fetch(client, "/search/", {{"search", "Jita 4-4&x"}}));

    const auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/markets/10000002/orders/?type_id=34&order_type=sell");
    EXPECT_EQ(reqs[1].target, "/");
    EXPECT_EQ(reqs[2].target, "/search/?search=Jita+4-4%26x");
    for (const auto& r : reqs) {
        EXPECT_EQ(r.header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");
        EXPECT_EQ(r.header("X-Compatibility-Date"), "2026-08-18");
        EXPECT_EQ(r.header("Accept-Language"), "en");
        // No pilot, so no login is sent; and no reply with a tag was stored for these addresses,
        // so there is nothing to revalidate.
        EXPECT_FALSE(r.has_header("Authorization"));
        EXPECT_FALSE(r.has_header("If-None-Match"));
    }
}

TEST_F(EsiFetchTest, SendsThePilotsTokenWhenItCanTravelInAHeader) {
    fake.reply("GET", "/characters/1/wallet/", FakeReply::json(200, "12.5"));
    struct Case { std::string token; std::string want; };
    // A tab may stand in a header value. A line break would end the header early, and letters
    // outside ASCII can't be sent in it, so such tokens are left out altogether.
    const Case cases[] = {
        {"abc.def.ghi", "Bearer abc.def.ghi"},
        {"tab\tin", "Bearer tab\tin"},
        {"line\nbreak", ""},   // no header at all: the request goes out unauthenticated
        {"é", ""},
    };
    for (const auto& c : cases) {
        fake.clear_log();
        auto pilot = std::make_shared<CountingToken>(c.token);
        auto client = with_pilot(pilot);
        client.character_id = 1;   // keys by id, so only the attempt asks for the token
        ASSERT_TRUE(esi_fetch(client, "/characters/1/wallet/"));
        const auto reqs = fake.requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].header("Authorization"), c.want) << c.token;
        // The line before compares with an empty text, which a header sent empty would match too;
        // this one proves that the header is absent.
        EXPECT_EQ(reqs[0].has_header("Authorization"), !c.want.empty());
        EXPECT_EQ(pilot->asked, 1);
        // The cases share the key of character 1, so a reply left in memory could answer the next
        // case without a request.
        reply_memory().clear();
    }
}

TEST_F(EsiFetchTest, APilotWithoutAUsableLoginFailsAtOnceWithItsOwnText) {
    const std::string why = "Ana's login has expired or was revoked. Press Update on EVE for them on EVE access.";
    fake.reply("GET", "/characters/1/assets/", FakeReply::json(200, "[]"));
    auto pilot = std::make_shared<CountingToken>(std::unexpected(why));
    struct Case { const char* what; std::optional<int64_t> character_id; bool tracked; };
    // With an id the token is first needed for the request; without one it is needed earlier, to
    // work out the pilot's key. The failure must look the same from both places, and also on a
    // page that tracks its reads.
    const Case cases[] = {
        {"keyed by id", 1, false},
        {"keyed by token", std::nullopt, false},
        {"on a tracked page", 1, true},
    };
    for (const auto& c : cases) {
        auto client = with_pilot(pilot);
        client.character_id = c.character_id;
        std::optional<Tracked> page;
        if (c.tracked) page.emplace(TrackMode::DemandFresh);
        auto r = esi_fetch(client, "/characters/1/assets/");
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().status, 0);
        EXPECT_EQ(r.error().path, "");
        EXPECT_EQ(esi_error_text(r.error()), why) << c.what;
        // The status is 0, as for a lost connection, but a login problem must not pass for ESI
        // being unreachable.
        EXPECT_FALSE(esi_error_is_unreachable(r.error()));
    }
    // Checked after the loop, so it covers the three cases: a missing login costs neither a
    // request nor a retry wait.
    EXPECT_EQ(fake.requests().size(), 0u);
    EXPECT_TRUE(env.clock.sleeps().empty());
    EXPECT_FALSE(esi_request_headers(with_pilot(pilot)).has_value());
}

TEST_F(EsiFetchTest, PilotKeys) {
    struct Case { const char* what; std::string token; std::optional<int64_t> id; std::string want; };
    const std::string no_sub = jwt(R"({"name":"Ana"})");
    const std::string odd_sub = jwt(R"({"sub":"CHARACTER:EVE:12a"})");
    // The id is the number after the last colon of "sub", or the whole of it when there is no
    // colon. A sign is accepted: "+77" gives 77 and "x:-5" gives -5.
    const Case cases[] = {
        {"id set", "never asked", 42, "char:42"},
        {"sub with prefixes", jwt(R"({"sub":"CHARACTER:EVE:90000001"})"), std::nullopt, "char:90000001"},
        {"sub without colon", jwt(R"({"sub":"+77"})"), std::nullopt, "char:77"},
        {"negative sub", jwt(R"({"sub":"x:-5"})"), std::nullopt, "char:-5"},
    };
    for (const auto& c : cases) {
        auto pilot = std::make_shared<CountingToken>(c.token);
        auto client = with_pilot(pilot);
        client.character_id = c.id;
        auto key = esi_pilot_key(client);
        ASSERT_TRUE(key && *key) << c.what;
        EXPECT_EQ(**key, c.want) << c.what;
        // A known id makes the token unnecessary, so the pilot isn't asked; otherwise one question
        // is enough.
        EXPECT_EQ(pilot->asked, c.id ? 0 : 1) << c.what;
    }
    // Tokens that name no character: a stable 16-digit hash of the token itself.
    for (const auto& token : {no_sub, odd_sub, jwt(R"({"sub":"x:99999999999999999999"})"), std::string("opaque")}) {
        // The four tokens fail in different ways: no "sub" at all, a letter after the digits, a
        // number too large for 64 bits, and text that isn't a JWT. None is an error; they get a
        // key from the hash instead.
        auto key = esi_pilot_key(with_pilot(std::make_shared<CountingToken>(token)));
        ASSERT_TRUE(key && *key);
        // Six characters for "token:" and sixteen hex digits, 22 in total.
        ASSERT_EQ(key->value().size(), 6u + 16u) << token;
        EXPECT_TRUE(key->value().starts_with("token:"));
        EXPECT_EQ(key->value().find_first_not_of("0123456789abcdef", 6), std::string::npos);
    }
    // Two tokens without a usable id must not share a key, or one pilot would be given the other's
    // stored replies.
    EXPECT_NE(esi_pilot_key(with_pilot(std::make_shared<CountingToken>(no_sub)))->value(),
              esi_pilot_key(with_pilot(std::make_shared<CountingToken>(odd_sub)))->value());
    // Padded with zeros to 16 digits, so a small hash value doesn't shorten the key.
    EXPECT_EQ(esi_pilot_key(with_pilot(std::make_shared<CountingToken>(std::string("opaque"))))->value(),
              "token:" + fmt::format("{:016x}", track_key_fingerprint("opaque")));
    // Without a pilot the call succeeds and holds no key, which differs from the error a failed
    // login gives.
    EXPECT_FALSE(esi_pilot_key(anonymous())->has_value());
}

// ---------------------------------------------------------------- stored replies

TEST_F(EsiFetchTest, AFreshReplyAnswersFromMemoryWithoutARequest) {
    fake.reply("GET", "/universe/types/34/", ok_json(R"({"type_id":34})", "\"v1\"", 300));
    auto client = anonymous();
    // Opened before the first read, so the tracker sees both the request and the answer from
    // memory.
    Tracked page(TrackMode::DemandFresh);
    ASSERT_EQ(text_of(esi_fetch(client, "/universe/types/34/")), R"({"type_id":34})");
    // One second short of the 300, the last whole second at which the reply is still fresh.
    env.clock.advance(299);
    auto second = esi_fetch(client, "/universe/types/34/");
    ASSERT_EQ(text_of(second), R"({"type_id":34})");
    EXPECT_EQ(second->headers.get("etag"), "\"v1\"");
    EXPECT_EQ(fake.count("GET", "/universe/types/34/"), 1u);

    // The tracker's fields are read under its own lock, as other threads may write to a tracker.
    std::lock_guard g(page.tracker->lock);
    EXPECT_FALSE(page.tracker->stale);
    // The first read is the miss; the second, answered from memory, adds none and leaves the
    // address counted once.
    EXPECT_EQ(page.tracker->misses, 1u);
    EXPECT_EQ(page.tracker->seen.size(), 1u);
    // The expiry was fixed 299 seconds ago at 300 seconds from then, so one second remains:
    // reading from memory doesn't prolong it.
    EXPECT_EQ(page.tracker->earliest_expiry, env.clock.now() - 299 + 300);
}

TEST_F(EsiFetchTest, ExpiryIsEsisLifetimeOnTheLocalClock) {
    // No lifetime means that the reply must not be stored at all.
    struct Case { const char* what; FakeReply reply; std::optional<double> lifetime; };
    auto with = [](std::vector<std::pair<std::string, std::string>> headers) {
        auto r = FakeReply::json(200, "1");
        for (auto& [n, v] : headers) r.with_header(n, v);
        return r;
    };
    // Expires counts from Date, or from the local clock when Date is missing. A tag with a missing
    // or unreadable Expires is good for 60 seconds, and a reply with neither isn't kept. The older
    // date forms are understood: 08:49:37 to 08:59:37 makes 600 seconds. A lifetime of 0 is still
    // stored, because its entry can be revalidated.
    const Case cases[] = {
        {"expires and date", with({{"Date", http_date(kServerNow)}, {"Expires", http_date(kServerNow + 120)}}), 120},
        {"etag, no expires", with({{"ETag", "\"e\""}}), 60},
        {"expires equal to date", with({{"Date", http_date(kServerNow)}, {"Expires", http_date(kServerNow)}}), 0},
        {"unreadable expires", with({{"ETag", "\"e\""}, {"Expires", "tomorrow"}}), 60},
        {"rfc 850 and asctime forms",
         with({{"Date", "Sunday, 06-Nov-94 08:49:37 GMT"}, {"Expires", "Sun Nov  6 08:59:37 1994"}}), 600},
        {"expires alone", with({{"Expires", http_date(env.clock.now() + 30)}}), 30},
        {"neither etag nor expires", with({}), std::nullopt},
    };
    auto client = anonymous();
    for (const auto& c : cases) {
        // Otherwise the entry of the case before could answer this read and its reply would go
        // unused.
        reply_memory().clear();
        fake.reply("GET", "/status/", c.reply);
        ASSERT_TRUE(esi_fetch(client, "/status/")) << c.what;
        // A key is the path, a question mark and the query, which is empty here; without a pilot
        // no pilot key is part of it.
        auto stored = reply_memory().find("/status/?");
        ASSERT_EQ(stored != nullptr, c.lifetime.has_value()) << c.what;
        if (stored) { EXPECT_EQ(stored->expires, env.clock.now() + *c.lifetime) << c.what; }
    }
}

TEST_F(EsiFetchTest, RepliesWithoutALifetimeAreFetchedAgain) {
    // The last reply of a sequence goes on answering once the others are used up, so two entries
    // serve three reads.
    fake.reply_sequence("GET", "/status/", {ok_json("1", std::nullopt, std::nullopt), ok_json("2", "\"e\"", 0)});
    auto client = anonymous();
    EXPECT_EQ(text_of(esi_fetch(client, "/status/")), "1");
    EXPECT_EQ(text_of(esi_fetch(client, "/status/")), "2");   // nothing was kept
    EXPECT_EQ(text_of(esi_fetch(client, "/status/")), "2");   // Expires equal to Date: expired at once
    EXPECT_EQ(fake.count("GET", "/status/"), 3u);
    // The third read revalidated the second's tag.
    EXPECT_EQ(fake.requests()[2].header("If-None-Match"), "\"e\"");
}

TEST_F(EsiFetchTest, AnExpiredReplyRevalidatesAndA304RefreshesIt) {
    auto first = ok_json(R"([{"item_id":1}])", "\"v1\"", 60);
    // X-Pages is in the first reply alone, while X-Custom is in both, so the merge can be seen on
    // a header that is kept and one that is replaced.
    first.with_header("X-Pages", "1").with_header("X-Custom", "old");
    auto not_modified = FakeReply::text(304, "");
    not_modified.with_header("ETag", "\"v1\"")
        .with_header("Date", http_date(kServerNow))
        .with_header("Expires", http_date(kServerNow + 300))
        .with_header("X-Custom", "new1")
        .with_header("X-Custom", "new2");
    fake.reply_sequence("GET", "/characters/1/assets/", {first, not_modified});
    auto client = anonymous();
    ASSERT_TRUE(esi_fetch(client, "/characters/1/assets/"));
    // -1 stands for no row; the comparison further down then fails too, since a missing row never
    // equals a number.
    const double saved = disk_saved("/characters/1/assets/?").value_or(-1);

    env.clock.advance(61);
    Tracked page(TrackMode::DemandFresh);
    auto again = esi_fetch(client, "/characters/1/assets/");
    ASSERT_EQ(text_of(again), R"([{"item_id":1}])");
    const auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].header("If-None-Match"), "\"v1\"");
    // Headers of the 304 replace stored ones of the same name. Where the 304 repeats a name, the
    // last value wins and a single entry is left.
    EXPECT_EQ(again->headers.get("X-Custom"), "new2");
    EXPECT_EQ(again->headers.get_all("X-Custom").size(), 1u);
    EXPECT_EQ(again->headers.get("X-Pages"), "1");   // kept from the stored reply

    auto stored = reply_memory().find("/characters/1/assets/?");
    ASSERT_TRUE(stored);
    // The new lifetime of 300 seconds counts from the revalidation, not from the first read, and
    // the page's tracker is given the same time.
    EXPECT_EQ(stored->expires, env.clock.now() + 300);
    EXPECT_EQ(stored->headers.get("x-custom"), "new2");
    EXPECT_EQ(disk_saved("/characters/1/assets/?"), saved);   // a 304 never writes the disk
    {
        std::lock_guard g(page.tracker->lock);
        EXPECT_FALSE(page.tracker->stale);
        EXPECT_EQ(page.tracker->earliest_expiry, env.clock.now() + 300);
    }
    // Fresh again: no third request.
    ASSERT_TRUE(esi_fetch(client, "/characters/1/assets/"));
    EXPECT_EQ(fake.count("GET", "/characters/1/assets/"), 2u);
}

// ESI's clock is far from ours here: the age a reply carries is Date minus
// Last-Modified, counted back from when the reply came.
TEST_F(EsiFetchTest, AReplyTellsWhenEsiMadeItOnTheLocalClock) {
    const std::string path = "/characters/1/mail/labels/";
    auto made_before = ok_json("1", "\"v1\"", 60);
    // Made 20 seconds before ESI sent it, so on the local clock it was made 20 seconds before it
    // arrived.
    made_before.with_header("Last-Modified", http_date(kServerNow - 20));
    auto not_modified = FakeReply::text(304, "");
    // The server's clock moves on by the same 71 seconds as the local one does below, 10 and then
    // 61. This 304 has no Last-Modified, so the stored one counts: the age is 71 + 20 = 91
    // seconds, and first + 71 - 91 is again first - 20.
    not_modified.with_header("ETag", "\"v1\"")
        .with_header("Date", http_date(kServerNow + 71))
        .with_header("Expires", http_date(kServerNow + 131));
    fake.reply_sequence("GET", path, {made_before, not_modified});
    auto client = anonymous();
    const double first = env.clock.now();

    auto fetched = esi_fetch(client, path);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->received_at, first);
    EXPECT_EQ(esi_reply_made_at(*fetched), first - 20);

    env.clock.advance(10);
    auto remembered = esi_fetch(client, path);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(fake.count("GET", path), 1u);
    EXPECT_EQ(esi_reply_made_at(*remembered), first - 20) << "a remembered reply keeps the time it came";

    env.clock.advance(61);
    auto revalidated = esi_fetch(client, path);
    ASSERT_TRUE(revalidated);
    EXPECT_EQ(fake.count("GET", path), 2u);
    // The time of arrival moves on with the 304, although the body is the one that came first.
    EXPECT_EQ(revalidated->received_at, env.clock.now());
    EXPECT_EQ(esi_reply_made_at(*revalidated), first - 20) << "unchanged since its Last-Modified";

    // A body read back from disk says nothing of its time: as old as can be.
    reply_memory().clear();
    // Past the 60 seconds the 304 granted. With memory empty and old data allowed on the page, the
    // copy on disk is the answer and the request count stays at 2.
    env.clock.advance(200);
    Tracked page(TrackMode::AllowStale);
    auto from_disk = esi_fetch(client, path);
    ASSERT_TRUE(from_disk);
    EXPECT_EQ(fake.count("GET", path), 2u);
    EXPECT_EQ(esi_reply_made_at(*from_disk), 0);
}

TEST_F(EsiFetchTest, AnExpiredReplyIsServedStaleOnlyWhereThePageAllowsIt) {
    fake.reply("GET", "/universe/types/35/", ok_json("35", "\"t\"", 10));
    auto client = anonymous();
    ASSERT_TRUE(esi_fetch(client, "/universe/types/35/"));
    // One second past the lifetime, so the stored reply is expired but still there.
    env.clock.advance(11);
    {
        Tracked page(TrackMode::AllowStale);
        EXPECT_EQ(text_of(esi_fetch(client, "/universe/types/35/")), "35");
        EXPECT_EQ(fake.count("GET", "/universe/types/35/"), 1u);
        std::lock_guard g(page.tracker->lock);
        // The tracker notes that the page shows old data; since nothing was fetched, the read
        // doesn't count as a miss.
        EXPECT_TRUE(page.tracker->stale);
        EXPECT_FALSE(page.tracker->marked_stale);
        EXPECT_EQ(page.tracker->misses, 0u);
    }
    // The empty mode is a read with no page around it. It must ask ESI just as a page that demands
    // fresh data does.
    for (std::optional<TrackMode> mode : {std::optional<TrackMode>{}, std::optional<TrackMode>{TrackMode::DemandFresh}}) {
        fake.clear_log();
        std::optional<Tracked> page;
        if (mode) page.emplace(*mode);
        ASSERT_TRUE(esi_fetch(client, "/universe/types/35/"));
        const auto reqs = fake.requests();
        ASSERT_EQ(reqs.size(), 1u);
        // The expired entry is still of use: its tag lets ESI answer that nothing changed.
        EXPECT_EQ(reqs[0].header("If-None-Match"), "\"t\"");
        // The read stored the reply for another 10 seconds, so it has to expire again before the
        // next mode is tried.
        env.clock.advance(11);
    }
}

TEST_F(EsiFetchTest, OnlyKeptRoutesReachTheDiskAndUnchangedBodiesAreNotWrittenAgain) {
    // The body depends on nothing but the length of the path, so reading a path again gives the
    // same body until a reply is scripted for it.
    fake.set_fallback([](const test::FakeRequest& r) {
        auto reply = ok_json("[" + std::to_string(r.path.size()) + "]", "\"e\"", 10);
        if (r.path == "/characters/9/assets/") reply.with_header("X-Pages", "3");
        return reply;
    });
    auto client = anonymous();
    for (const char* path : {"/characters/9/assets/", "/corporations/98/", "/alliances/99/", "/markets/prices",
                             "/markets/prices/", "/universe/types/34/", "/status/", "/markets/10000002/orders/"})
        ASSERT_TRUE(esi_fetch(client, path)) << path;
    // A pilot named only by a token hash keeps its replies in memory alone.
    auto hashed = with_pilot(std::make_shared<CountingToken>(std::string("opaque")));
    // The path is of a kind that is kept for characters, so the key alone keeps this reply off the
    // disk.
    ASSERT_TRUE(esi_fetch(hashed, "/characters/9/wallet/"));

    // The routes are matched exactly: "/markets/prices" is kept but "/markets/prices/" is not, and
    // neither are types, status or market orders.
    EXPECT_EQ(disk_keys(), (std::vector<std::string>{"/alliances/99/?", "/characters/9/assets/?",
                                                      "/corporations/98/?", "/markets/prices?"}));
    // Besides the body, the row keeps the page count and the tag.
    auto row = reply_get("/characters/9/assets/?");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->pages, "3");
    EXPECT_EQ(row->etag, "\"e\"");

    // The same body again after expiry is not rewritten; a changed one is.
    const double saved = *disk_saved("/corporations/98/?");
    // 20 seconds pass the lifetime of 10, so the read below really goes to the server and the
    // unchanged time isn't just an answer from memory.
    env.clock.advance(20);
    ASSERT_TRUE(esi_fetch(client, "/corporations/98/"));
    EXPECT_EQ(disk_saved("/corporations/98/?"), saved);
    fake.reply("GET", "/corporations/98/", ok_json("[\"changed\"]", "\"f\"", 10));
    env.clock.advance(20);
    ASSERT_TRUE(esi_fetch(client, "/corporations/98/"));
    EXPECT_EQ(disk_saved("/corporations/98/?"), env.clock.now());
}

TEST_F(EsiFetchTest, BodiesOver4MiBAreReturnedButKeptNowhere) {
    // The two quotes make up for the 2 taken off, so the body is exactly 4,194,304 bytes and valid
    // JSON.
    const std::string big = "\"" + std::string(4'194'304 - 2, 'x') + "\"";
    // The second body has one more space, which JSON allows: a single byte over the limit, and
    // still a value the caller can use.
    fake.reply_sequence("GET", "/characters/2/assets/",
                        {ok_json(big, "\"a\"", 300), ok_json(big + " ", "\"b\"", 300)});
    auto client = anonymous();
    ASSERT_TRUE(esi_fetch(client, "/characters/2/assets/"));
    EXPECT_NE(reply_memory().find("/characters/2/assets/?"), nullptr);   // exactly 4 MiB is kept in memory
    EXPECT_TRUE(disk_keys().empty());                                           // but is over the disk's 2 MiB
    // The first reply is fresh for 300 seconds and would answer the second read; it has to go for
    // the larger body to be fetched.
    reply_memory().clear();
    auto r = esi_fetch(client, "/characters/2/assets/");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->json.is_string());
    EXPECT_EQ(reply_memory().find("/characters/2/assets/?"), nullptr);
}

TEST_F(EsiFetchTest, ASuccessThatIsNotJsonIsNullButStillStored) {
    fake.reply("GET", "/characters/3/portrait/", ok_json("<html>", "\"p\"", 60));
    auto r = esi_fetch(anonymous(), "/characters/3/portrait/");
    ASSERT_TRUE(r);
    // The caller gets null in place of an error, while the store keeps the text as it came.
    EXPECT_TRUE(r->json.is_null());
    EXPECT_EQ(reply_get("/characters/3/portrait/?")->body, "<html>");
}

// ---------------------------------------------------------------- retries and refusals

TEST_F(EsiFetchTest, RetriesFollowTheSchedule) {
    auto with_retry_after = [](int status, const char* v) {
        auto r = status_reply(status, "{\"error\":\"later\"}");
        r.with_header("Retry-After", v);
        return r;
    };
    // Calls for two waits at once: the low remaining count pauses the client, and Retry-After
    // delays the next attempt. Hence two sleeps of 10 for one reply.
    auto limited = [] {
        auto r = status_reply(429, "{\"error\":\"slow\"}");
        r.with_header("x-ratelimit-remaining", "2").with_header("Retry-After", "10");
        return r;
    };
    // The sleeps are in seconds and in the order asked for, limit pauses included; requests counts
    // the first attempt and the retries.
    struct Case {
        const char* what;
        std::vector<FakeReply> replies;
        std::vector<double> sleeps;
        size_t requests;
        std::string result;
    };
    // Without Retry-After the waits are 1, 2 and 4 seconds, and after four attempts the last reply
    // is the answer. A readable Retry-After takes the place of the scheduled wait, raised to at
    // least 1 and cut to 900: 0.2 becomes 1, and 1 on every attempt gives 1, 1, 1. Statuses 429,
    // 502, 503 and 504 are tried again, 420 and 500 are not.
    const Case cases[] = {
        {"503, 503, 200", {status_reply(503), status_reply(503), ok_json("1", std::nullopt, std::nullopt)}, {1, 2}, 3, "1"},
        {"429 with a fifth of a second", {with_retry_after(429, "0.2"), ok_json("1", std::nullopt, std::nullopt)}, {1}, 2, "1"},
        {"Retry-After not a number",
         {status_reply(502), with_retry_after(429, "soon"), ok_json("1", std::nullopt, std::nullopt)}, {1, 2}, 3, "1"},
        {"504 with Retry-After 3", {with_retry_after(504, "3"), ok_json("1", std::nullopt, std::nullopt)}, {3}, 2, "1"},
        {"502 four times", {status_reply(502)}, {1, 2, 4}, 4,
         "error: EVE's servers have a problem; try again in a few minutes [502 /status/: boom]"},
        {"500 is final", {status_reply(500), ok_json("1", std::nullopt, std::nullopt)}, {}, 1,
         "error: EVE's servers have a problem; try again in a few minutes [500 /status/: boom]"},
        {"420 is final", {status_reply(420, "{\"error\":\"error limited\"}")}, {}, 1,
         "error: EVE asked the app to slow down; it tries again by itself [420 /status/: error limited]"},
        {"429 with a low rate limit", {limited(), ok_json("1", std::nullopt, std::nullopt)}, {10, 10}, 2, "1"},
        {"429 on every attempt", {with_retry_after(429, "1")}, {1, 1, 1}, 4,
         "error: EVE asked the app to slow down; it tries again by itself [429 /status/: later]"},
        {"absurd Retry-After", {with_retry_after(503, "1e12"), ok_json("1", std::nullopt, std::nullopt)}, {900}, 2, "1"},
    };
    for (const auto& c : cases) {
        // The server and the clock are shared by the cases, so both logs start empty. The
        // successful replies have neither tag nor lifetime, so none is left in memory to answer
        // the next case.
        fake.clear_log();
        env.clock.clear_sleeps();
        fake.reply_sequence("GET", "/status/", c.replies);
        auto r = esi_fetch(anonymous(), "/status/");
        EXPECT_EQ(text_of(r), c.result) << c.what;
        EXPECT_EQ(env.clock.sleeps(), c.sleeps) << c.what;
        EXPECT_EQ(fake.count("GET", "/status/"), c.requests) << c.what;
    }
}

TEST_F(EsiFetchTest, ErrorLimitHeadersPauseBeforeTheReplyIsUsed) {
    auto r = ok_json("1", std::nullopt, std::nullopt);
    // Few errors are left before ESI's limit, so the client waits for the reset and one second
    // more, 12 + 1 = 13, even though this reply itself is a success.
    r.with_header("X-ESI-Error-Limit-Remain", "9").with_header("X-ESI-Error-Limit-Reset", "12");
    fake.reply("GET", "/status/", r);
    EXPECT_EQ(text_of(esi_fetch(anonymous(), "/status/")), "1");
    EXPECT_EQ(env.clock.sleeps(), (std::vector<double>{13}));
}

TEST_F(EsiFetchTest, AConnectionClosedWithoutAReplyIsRetriedThenUnreachable) {
    FakeReply dropped;
    // The connection ends without a byte of a reply, so there is no status to report and the error
    // carries 0 along with libcurl's own message.
    dropped.close_without_reply = true;
    fake.reply("GET", "/status/", dropped);
    auto r = esi_fetch(anonymous(), "/status/");
    ASSERT_FALSE(r);
    EXPECT_EQ(esi_error_text(r.error()), "EVE's servers can't be reached [0 /status/: Empty reply from server]");
    EXPECT_TRUE(esi_error_is_unreachable(r.error()));
    // The same schedule as for a 503: three waits between four attempts.
    EXPECT_EQ(env.clock.sleeps(), (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(fake.count("GET", "/status/"), 4u);
}

TEST_F(EsiFetchTest, RefusalsCarryEsisOwnWords) {
    struct Case { FakeReply reply; std::string want; };
    // A text in the body's "error" member is quoted alone. Otherwise the whole body is, be it
    // plain text or JSON whose "error" is a number. A byte that isn't valid UTF-8 is replaced by
    // U+FFFD, the three bytes EF BF BD.
    const Case cases[] = {
        {status_reply(404, R"({"error":"Type not found"})"), "EVE has no such record [404 /x/: Type not found]"},
        {FakeReply::text(404, "Not here"), "EVE has no such record [404 /x/: Not here]"},
        {status_reply(404, R"({"error":5})"), R"(EVE has no such record [404 /x/: {"error":5}])"},
        {status_reply(403, R"({"error":"token not valid for scope"})"),
         "EVE doesn't allow this pilot to see that [403 /x/: token not valid for scope]"},
        {status_reply(401, R"({"error":"authorization not provided"})"),
         "EVE didn't accept this pilot's login (Update on EVE, on EVE access, renews it) "
         "[401 /x/: authorization not provided]"},
        {FakeReply::text(400, "bad \xff byte"), "EVE refused the request [400 /x/: bad \xEF\xBF\xBD byte]"},
    };
    for (const auto& c : cases) {
        fake.reply("GET", "/x/", c.reply);
        // Asked for without the leading slash; the error names the path as it was sent.
        auto r = esi_fetch(anonymous(), "x/");
        ASSERT_FALSE(r);
        EXPECT_EQ(esi_error_text(r.error()), c.want);
        EXPECT_EQ(r.error().path, "/x/");
        EXPECT_EQ(r.error().status, c.reply.status);
    }
    // A refusal is final: none of these statuses leads to a wait and another attempt.
    EXPECT_TRUE(env.clock.sleeps().empty());
}

// ---------------------------------------------------------------- deadline and stop

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

TEST_F(EsiFetchTest, UnderADeadlineRetriesEndInTimeAndNothingStartsAfterIt) {
    auto with_retry_after = [](const char* v) { return status_reply(503).with_header("Retry-After", v); };
    // Cut short after a byte of the reply: libcurl repeats by itself a request whose
    // reused connection died before any byte, which would blur the count.
    FakeReply cut = FakeReply::json(200, "12345");
    // Two of the five bytes arrive, which is where the "3 bytes remaining" in the expected text
    // comes from.
    cut.send_only = 2;
    struct Case {
        const char* what;
        // Time left until the deadline when the fetch begins; a negative value puts the deadline
        // in the past.
        std::chrono::milliseconds left;
        std::vector<FakeReply> replies;
        std::vector<double> sleeps;
        size_t requests;
        std::string result;
    };
    // With 600 seconds left, a wait of 700 is not begun and the 503 is returned at once, while a
    // wait of 3 fits and leads to a second request. With 500 ms left even the first scheduled wait
    // of one second is too long. A deadline already passed prevents the request itself.
    const Case cases[] = {
        {"already passed", -1000ms, {ok_json("1", std::nullopt, std::nullopt)}, {}, 0,
         "error: EVE's servers can't be reached [0 /status/: the time allowed for reading from EVE ran out]"},
        // Waiting would only end in a refusal: the reply in hand is the answer.
        {"a retry wait that passes it", 600s, {with_retry_after("700"), ok_json("1", std::nullopt, std::nullopt)}, {}, 1,
         "error: EVE's servers have a problem; try again in a few minutes [503 /status/: boom]"},
        {"a retry wait within it", 600s, {with_retry_after("3"), ok_json("1", std::nullopt, std::nullopt)}, {3}, 2, "1"},
        {"no whole reply and too little time for the next", 500ms, {cut}, {}, 1,
         "error: EVE's servers can't be reached [0 /status/: transfer closed with 3 bytes remaining to read]"},
    };
    for (const auto& c : cases) {
        fake.clear_log();
        env.clock.clear_sleeps();
        fake.reply_sequence("GET", "/status/", c.replies);
        // Made anew per case and ended with the loop body, so a deadline never reaches into the
        // next case. It has to live until the fetch returns.
        EsiDeadlineScope in_time(Steady::now() + c.left);
        auto r = esi_fetch(anonymous(), "/status/");
        EXPECT_EQ(text_of(r), c.result) << c.what;
        EXPECT_EQ(env.clock.sleeps(), c.sleeps) << c.what;
        EXPECT_EQ(fake.count("GET", "/status/"), c.requests) << c.what;
    }
}

TEST_F(EsiFetchTest, ARequestNeverAnsweredFailsAtTheDeadline) {
    FakeReply hang = FakeReply::json(200, "1");
    // The server takes the request and never answers, so nothing but a time limit can end the
    // read.
    hang.hang = true;
    fake.reply("GET", "/status/", hang);
    auto client = anonymous();
    // Runs on a thread of its own so that the test can stop waiting for it. The deadline is set
    // inside the task, on the thread that does the reading.
    auto read = std::async(std::launch::async, [&] {
        EsiDeadlineScope in_time(Steady::now() + 2s);
        auto first = esi_fetch(client, "/status/");
        // Starts when the deadline has already passed, so it is refused without reaching the
        // server; the count of 1 below shows that.
        auto second = esi_fetch(client, "/status/");
        return std::make_pair(first, second);
    });
    // Without the deadline the attempts alone would take four times 30 seconds.
    ASSERT_EQ(read.wait_for(20s), std::future_status::ready);
    auto [first, second] = read.get();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().status, 0);
    EXPECT_EQ(first.error().path, "/status/");
    // The status text alone is compared for the first read; the second, refused before sending,
    // has a fixed message and is compared in full.
    EXPECT_EQ(esi_status_text(first.error().status), "EVE's servers can't be reached");
    EXPECT_EQ(text_of(second),
              "error: EVE's servers can't be reached [0 /status/: the time allowed for reading from EVE ran out]");
    EXPECT_EQ(fake.count("GET", "/status/"), 1u);
    // The timed-out attempt is not followed by a retry wait, since no time is left for one.
    EXPECT_TRUE(env.clock.sleeps().empty());
}

TEST_F(EsiFetchTest, ALimitPauseEndsAtTheDeadline) {
    // A low remaining count without a Retry-After asks for a pause of 15 seconds, longer than the
    // 5 allowed.
    fake.reply("GET", "/status/", ok_json("1", std::nullopt, std::nullopt).with_header("x-ratelimit-remaining", "1"));
    EsiDeadlineScope in_time(Steady::now() + 5s);
    EXPECT_EQ(text_of(esi_fetch(anonymous(), "/status/")), "1");
    const auto sleeps = env.clock.sleeps();
    ASSERT_EQ(sleeps.size(), 1u);
    // A little of the 5 seconds is gone by the time the pause begins, so the sleep is checked
    // against a range. The reply already received is still returned.
    EXPECT_GT(sleeps[0], 4);
    EXPECT_LE(sleeps[0], 5) << "the 15-second pause ends at the deadline";
}

TEST_F(EsiFetchTest, TheProgramsStopEndsTheRetries) {
    struct ResetStop {
        // The stop is a state of the whole process, so it is cleared when the test ends, whichever
        // way it ends.
        ~ResetStop() { reset_shutdown_for_tests(); }
    } reset;
    FakeReply cut = FakeReply::json(200, "12345");
    cut.send_only = 2;
    struct Case { const char* what; FakeReply reply; };
    const Case cases[] = {{"503", status_reply(503)}, {"no whole reply", cut}};
    for (const auto& c : cases) {
        // The case before has left the stop requested, and with it set this fetch would not get as
        // far as waiting.
        reset_shutdown_for_tests();
        fake.clear_log();
        fake.reply("GET", "/status/", c.reply);
        std::vector<double> slept;
        // The stop arrives while the thread waits for its next attempt.
        const EsiClock previous = set_esi_clock({[this] { return env.clock.now(); }, [&](double s) {
                                                     // This clock stands in for the environment's, which
                                                     // doesn't see these sleeps, so they are recorded
                                                     // here.
                                                     slept.push_back(s);
                                                     // Requested in the middle of the first wait: the
                                                     // client has to notice it after waking and before
                                                     // sending again, which leaves one sleep and one
                                                     // request.
                                                     request_shutdown();
                                                 }});
        auto r = esi_fetch(anonymous(), "/status/");
        // Put back before the loop body ends, because the sleep function refers to slept, which
        // ends there.
        set_esi_clock(previous);
        EXPECT_EQ(text_of(r), "error: EVE's servers can't be reached [0 /status/: the program is stopping]") << c.what;
        EXPECT_EQ(slept, (std::vector<double>{1})) << c.what;
        EXPECT_EQ(fake.count("GET", "/status/"), 1u) << c.what;
    }
}

// ---------------------------------------------------------------- the last reply

TEST_F(EsiFetchTest, AFailedReadFallsBackToTheStoredCopyOnlyOnATrackedPage) {
    FakeReply dropped;
    dropped.close_without_reply = true;
    // may_fall_back tells whether the failure may be covered by the stored reply on a page that
    // demands fresh data; the error is the text shown, or logged when it is covered.
    struct Case { const char* what; FakeReply failure; bool may_fall_back; std::string error; };
    // Being unreachable, asked to slow down or broken says nothing about the record, so the last
    // reply still holds. A 403 or 404 is ESI's answer about it, and old data must not hide that.
    const Case cases[] = {
        {"no reply", dropped, true, "EVE's servers can't be reached [0 /characters/1/assets/: Empty reply from server]"},
        {"420", status_reply(420), true, "EVE asked the app to slow down; it tries again by itself [420 /characters/1/assets/: boom]"},
        {"429", status_reply(429), true, "EVE asked the app to slow down; it tries again by itself [429 /characters/1/assets/: boom]"},
        {"500", status_reply(500), true, "EVE's servers have a problem; try again in a few minutes [500 /characters/1/assets/: boom]"},
        {"503", status_reply(503), true, "EVE's servers have a problem; try again in a few minutes [503 /characters/1/assets/: boom]"},
        {"403", status_reply(403), false, "EVE doesn't allow this pilot to see that [403 /characters/1/assets/: boom]"},
        {"404", status_reply(404), false, "EVE has no such record [404 /characters/1/assets/: boom]"},
    };
    auto client = anonymous();
    for (const auto& c : cases) {
        for (std::optional<TrackMode> mode :
             {std::optional<TrackMode>{}, std::optional<TrackMode>{TrackMode::DemandFresh},
              std::optional<TrackMode>{TrackMode::AllowStale}}) {
            // A round stores its own copy first. The read that does so has no page around it, so
            // it asks the server even if the disk has a copy from the round before.
            reply_memory().clear();
            fake.reply("GET", "/characters/1/assets/", ok_json("[7]", "\"k\"", 30));
            ASSERT_TRUE(esi_fetch(client, "/characters/1/assets/"));
            fake.reply("GET", "/characters/1/assets/", c.failure);
            // One second past the 30, so memory can't answer as fresh and the scripted failure
            // comes into play.
            env.clock.advance(31);
            // Emptied after the setup, so the lines and requests counted below belong to the read
            // under test.
            env.clear_log();
            fake.clear_log();

            std::optional<Tracked> page;
            if (mode) page.emplace(*mode);
            auto r = esi_fetch(client, "/characters/1/assets/");
            // Names the failure and the mode, since a failed check inside two loops would not tell
            // which round it was.
            const std::string label = std::string(c.what) + (mode ? mode == TrackMode::AllowStale ? " allow-stale" : " demand-fresh" : " untracked");

            if (mode == TrackMode::AllowStale) {
                // Stale data may be shown: no request at all.
                EXPECT_EQ(text_of(r), "[7]") << label;
                EXPECT_EQ(fake.requests().size(), 0u) << label;
                std::lock_guard g(page->tracker->lock);
                EXPECT_TRUE(page->tracker->stale) << label;
                EXPECT_FALSE(page->tracker->fell_back) << label;
            } else if (mode && c.may_fall_back) {
                EXPECT_EQ(text_of(r), "[7]") << label;
                // The failure isn't lost when the old reply is shown: its full text goes to the
                // log, as information and not as an error.
                EXPECT_EQ(env.log_lines(),
                          (std::vector<std::string>{"INFO vantrel_core::esi: " + c.error + "; keeping the last reply"}))
                    << label;
                std::lock_guard g(page->tracker->lock);
                EXPECT_TRUE(page->tracker->fell_back) << label;
                // The kept reply's own expiry is in the past, so the page is given 60 seconds from
                // now instead, counted after the retries.
                EXPECT_EQ(page->tracker->earliest_expiry, env.clock.now() + 60) << label;
                // The read did go to the server, so it counts as a miss although a stored reply
                // answered it.
                EXPECT_EQ(page->tracker->misses, 1u) << label;
            } else {
                // Reached without a page for all failures, and with a fresh-demanding page for 403
                // and 404: the error itself is the result and nothing is logged.
                EXPECT_EQ(text_of(r), "error: " + c.error) << label;
                EXPECT_TRUE(env.log_lines().empty()) << label;
                if (page) {
                    std::lock_guard g(page->tracker->lock);
                    EXPECT_FALSE(page->tracker->fell_back) << label;
                }
            }
        }
    }
}

TEST_F(EsiFetchTest, WithNothingStoredAFailureIsReturnedEvenOnATrackedPage) {
    fake.reply("GET", "/characters/4/assets/", status_reply(500));
    // In this mode a 500 is covered by a stored reply if there is one; for this path none was ever
    // stored.
    Tracked page(TrackMode::DemandFresh);
    auto r = esi_fetch(anonymous(), "/characters/4/assets/");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 500);
    std::lock_guard g(page.tracker->lock);
    EXPECT_FALSE(page.tracker->fell_back);
}

// ---------------------------------------------------------------- redirects

TEST_F(EsiFetchTest, TheTokenFollowsARedirectOnlyWithinEsisOwnAddress) {
    // A second server with an address of its own, so a redirect to it leaves the base the client
    // was built with.
    HttpFake elsewhere;
    // A Location without a host stays on the same server; the one below names the other server in
    // full.
    fake.reply("GET", "/old/", FakeReply::text(302, "").with_header("Location", "/new/"));
    fake.reply("GET", "/new/", FakeReply::json(200, "\"same host\""));
    fake.reply("GET", "/away/", FakeReply::text(307, "").with_header("Location", elsewhere.base_url() + "/landing/"));
    elsewhere.reply("GET", "/landing/", FakeReply::json(200, "\"other host\""));

    auto client = with_pilot(std::make_shared<CountingToken>(std::string("secret.token.value")));
    client.character_id = 1;
    EXPECT_EQ(text_of(esi_fetch(client, "/old/")), "\"same host\"");
    EXPECT_EQ(text_of(esi_fetch(client, "/away/")), "\"other host\"");

    ASSERT_EQ(fake.requests_to("GET", "/new/").size(), 1u);
    EXPECT_EQ(fake.requests_to("GET", "/new/")[0].header("Authorization"), "Bearer secret.token.value");
    const auto landed = elsewhere.requests_to("GET", "/landing/");
    ASSERT_EQ(landed.size(), 1u);
    // The token is dropped on the way to another address, while the ordinary headers go along, as
    // the next check shows.
    EXPECT_FALSE(landed[0].has_header("Authorization"));
    EXPECT_EQ(landed[0].header("X-Compatibility-Date"), "2026-08-18");
}

}  // namespace
}  // namespace vantrel::core
