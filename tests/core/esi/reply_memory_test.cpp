/*
 * Pins down how replies are keyed, fingerprinted and dropped in memory. The key, fingerprint and
 * kept-route functions run over tables of cases, while ReplyMemory runs on objects local to each
 * test, so the tests share no state. A put places its key at the back of the order, and two
 * limits, one on keys and one on body bytes, drop from the front. That is why size(), bytes() and
 * order() are checked together.
 */
#include "core/esi/reply_memory.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::core {
namespace {

// A key is the pilot and "|" if there is one, the path, a "?" even without a query, then the pairs
// sorted by name and value: b=2, a=z, b=1 gives a=z&b=1&b=2. '&', '%' and an '=' inside a name are
// percent-encoded, so they can't pass for framing.
TEST(ReplyKey, SortsTheQueryAndFramesThePilot) {
    struct Case { std::string path; QueryPairs query; std::optional<std::string> pilot; std::string want; };
    const Case cases[] = {
        {"/status/", {}, std::nullopt, "/status/?"},
        {"/markets/10000002/orders/", {{"type_id", "34"}, {"order_type", "sell"}, {"page", "2"}}, std::nullopt,
         "/markets/10000002/orders/?order_type=sell&page=2&type_id=34"},
        {"/characters/9/wallet/journal/", {{"page", "1"}}, "char:9", "char:9|/characters/9/wallet/journal/?page=1"},
        {"/a", {{"b", "2"}, {"a", "z"}, {"b", "1"}}, "token:00ff00ff00ff00ff", "token:00ff00ff00ff00ff|/a?a=z&b=1&b=2"},
        // Written as given but for the framing bytes; bytewise order ("B" < "a").
        {"/search/", {{"search", "Jita 4-4 ?|+"}, {"B", "é"}}, std::nullopt, "/search/?B=é&search=Jita 4-4 ?|+"},
        {"/search/", {{"search", "Jita 4-4&x"}}, std::nullopt, "/search/?search=Jita 4-4%26x"},
        {"/s", {{"a=b", "c"}, {"p", "100%"}}, std::nullopt, "/s?a%3Db=c&p=100%25"},
    };
    for (const auto& c : cases) EXPECT_EQ(esi_reply_key(c.path, c.query, c.pilot), c.want);
    // The caller's order never matters.
    EXPECT_EQ(esi_reply_key("/x", {{"a", "1"}, {"b", "2"}}, "char:1"),
              esi_reply_key("/x", {{"b", "2"}, {"a", "1"}}, "char:1"));
}

TEST(ReplyKey, DistinctQueriesNeverShareAKey) {
    struct Case { const char* what; QueryPairs one; QueryPairs other; };
    // Without encoding, both sides of the first case would read a=1&b=2; with it the second
    // becomes a=1%26b=2. '%' has to be encoded too, or the value "%26" would meet an encoded "&".
    const Case cases[] = {
        {"a value holding a second pair", {{"a", "1"}, {"b", "2"}}, {{"a", "1&b=2"}}},
        {"a name holding the value", {{"a=b", "c"}}, {{"a", "b=c"}}},
        {"an encoded byte against the byte itself", {{"a", "%26"}}, {{"a", "&"}}},
        {"an encoded sign against the sign itself", {{"a", "%3D"}}, {{"a", "="}}},
        {"an empty pair against none", {{"", ""}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_NE(esi_reply_key("/x", c.one, "char:1"), esi_reply_key("/x", c.other, "char:1")) << c.what;
}

// Values of an independent SipHash-1-3 (keys 0, 0) over the length as 8
// little-endian bytes and the body: fingerprints are compared across runs.
TEST(ReplyKey, BodyFingerprintIsFramedWithItsLength) {
    struct Case { const char* body; uint64_t want; };
    // The length goes in first: "[1,2,3]" is 7 bytes, so 15 bytes are hashed, and the empty body
    // still hashes 8.
    const Case cases[] = {
        {"", 0xbd60acb658c79e45ULL},
        {"hello", 0x875d2e6a522e4e9cULL},
        {"[1,2,3]", 0x1a0cfcc40da238d5ULL},
    };
    for (const auto& c : cases) EXPECT_EQ(sip_hash_str(c.body), c.want) << c.body;
}

// The character, corporation and alliance routes need the slash after the first word, so
// "/characters" alone is not kept. "/markets/prices" counts only as written; a trailing slash
// makes it another route.
TEST(ReplyKey, KeptRoutes) {
    struct Case { const char* path; bool kept; };
    const Case cases[] = {
        {"/characters/1/assets/", true},   {"/corporations/98000001/", true}, {"/alliances/99000001/", true},
        {"/markets/prices", true},         {"/markets/prices/", false},       {"/markets/10000002/orders/", false},
        {"/characters", false},            {"/universe/types/34/", false},    {"/status/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(esi_route_is_kept(c.path), c.kept) << c.path;
}

StoredReply reply(std::string body, double expires = 100) {
    StoredReply r;
    // The fingerprint has to be taken before the next line moves body away.
    r.fingerprint = sip_hash_str(body);
    r.body = std::move(body);
    r.expires = expires;
    return r;
}

TEST(ReplyMemory, The4001stKeyDropsTheFirstPutEvenIfReadOften) {
    ReplyMemory m;
    for (int i = 0; i < 4000; ++i) {
        m.put("/k" + std::to_string(i) + "?", reply("x"));
        ASSERT_NE(m.find("/k0?"), nullptr);   // reads don't move a key
    }
    EXPECT_EQ(m.size(), 4000u);
    // The default limit is 4,000 keys. "/k0?" was read after each put and still goes, since the
    // order follows puts, not use.
    m.put("/k4000?", reply("x"));
    EXPECT_EQ(m.size(), 4000u);
    EXPECT_EQ(m.find("/k0?"), nullptr);
    EXPECT_NE(m.find("/k1?"), nullptr);
    EXPECT_NE(m.find("/k4000?"), nullptr);
    EXPECT_EQ(m.order().front(), "/k1?");
}

TEST(ReplyMemory, PuttingAKeyAgainMovesItBackAndCountsItOnce) {
    ReplyMemory m(3, 1'000'000);
    m.put("a", reply("1111"));
    m.put("b", reply("22"));
    m.put("a", reply("333333"));
    EXPECT_EQ(m.order(), (std::vector<std::string>{"b", "a"}));
    // 6 + 2: the 4 bytes of the replaced "1111" have been taken off.
    EXPECT_EQ(m.bytes(), 8u);
    EXPECT_EQ(m.find("a")->body, "333333");
    // Empty bodies leave the byte count alone, so only the limit of three keys can act here.
    m.put("c", reply(""));
    m.put("d", reply(""));   // four keys: the oldest put, "b", goes
    EXPECT_EQ(m.order(), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(m.find("b"), nullptr);
    EXPECT_EQ(m.bytes(), 6u);
}

TEST(ReplyMemory, BodyBytesAboveTheLimitDropTheOldestPuts) {
    ReplyMemory m(4000, 10);
    m.put("a", reply("aaaa"));
    m.put("b", reply("bbbb"));
    m.put("c", reply("cccc"));   // 12 bytes: "a" goes
    EXPECT_EQ(m.order(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(m.bytes(), 8u);
    // 8 + 11 = 19 bytes: without "b" 15, without "c" 11, still above 10, so "d" goes as well.
    m.put("d", reply("ddddddddddd"));   // larger than the whole limit: everything goes, itself too
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.bytes(), 0u);
}

TEST(ReplyMemory, ForgettingAPilotKeepsOtherPilotsAndAnonymousReplies) {
    ReplyMemory m;
    m.put("char:1|/characters/1/wallet/?", reply("11"));
    m.put("char:10|/characters/10/wallet/?", reply("1010"));
    m.put("/markets/prices?", reply("ppp"));
    m.put("char:1|/characters/1/assets/?page=1", reply("1"));
    m.put("char:1/odd?", reply("odd"));   // not that pilot's: no "|" after the id
    // The pilot is passed without the "|"; the match has to require it, or "char:10|" would be
    // taken for "char:1".
    m.forget_pilot("char:1");
    EXPECT_EQ(m.order(), (std::vector<std::string>{"char:10|/characters/10/wallet/?", "/markets/prices?",
                                                   "char:1/odd?"}));
    EXPECT_EQ(m.size(), 3u);
    // "1010", "ppp" and "odd" are left: 4 + 3 + 3 bytes.
    EXPECT_EQ(m.bytes(), 10u);
    // The forgotten keys are really gone: putting one again counts it as new.
    m.put("char:1|/characters/1/wallet/?", reply("11"));
    EXPECT_EQ(m.bytes(), 12u);
}

}  // namespace
}  // namespace vantrel::core
