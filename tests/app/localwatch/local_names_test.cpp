/*
 * Sends names read from Local to a fake ESI server and checks both the request body and how the
 * reply is matched back. Results keep the order of the input without its blank entries, and a name
 * that can't be matched stays in the list without an id.
 */
#include "app/localwatch/local_names.hpp"

#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::FakeReply;

class LocalNames : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};
};

TEST_F(LocalNames, OneRequestOfTheNamesAsReadMatchedBackIgnoringAsciiCase) {
    // Entries with a text id, a numeric name or no object at all must be passed over without
    // spoiling the good ones. "Evil  Guy" has two spaces, so it is another name and its id must
    // not be used.
    esi.reply("POST", "/universe/ids",
              FakeReply::json(200, R"({"characters":[{"id":91000001,"name":"Evil Guy"},{"id":"x","name":"Bad Id"},)"
                                   R"({"id":91000003,"name":7},{"id":91000004,"name":"Ölaf"},)"
                                   R"({"id":91000005,"name":"Evil  Guy"},5],"corporations":[{"id":1,"name":"Ann"}]})"));
    const std::vector<std::string> read = {" evil guy ", "", "Ann", "   ", "ölaf", "EVIL GUY", "Bad Id"};
    const auto got = resolve_local_names(read);
    ASSERT_EQ(esi.requests().size(), 1u);
    EXPECT_EQ(esi.requests()[0].body, R"([" evil guy ","Ann","ölaf","EVIL GUY","Bad Id"])")
        << "blank names are never sent; the others as read";
    // Seven names are read and five results come back. Surrounding spaces are sent to ESI but are
    // gone from the results.
    const std::vector<ResolvedName> want = {
        {91000001, "Evil Guy"},   // ESI's spelling
        {std::nullopt, "Ann"},    // a corporation's name is no character
        {std::nullopt, "ölaf"},   // other case beyond ASCII is another name
        {91000001, "Evil Guy"},   // the same name again gives a second result
        {std::nullopt, "Bad Id"},
    };
    EXPECT_EQ(got, want);
}

TEST_F(LocalNames, BlankInputAsksNothingAndFailuresLeaveNamesUnknown) {
    EXPECT_TRUE(resolve_local_names(std::vector<std::string>{"", " \t"}).empty());
    EXPECT_TRUE(esi.requests().empty());

    const std::vector<std::string> read = {" Ann ", "Bea", "Cyd"};
    const std::vector<ResolvedName> unknown = {{std::nullopt, "Ann"}, {std::nullopt, "Bea"}, {std::nullopt, "Cyd"}};
    FakeReply closed;
    closed.close_without_reply = true;
    // A server error, a dropped connection, characters that are no array, a body that is no
    // object, and a good reply with no characters in it: each gives the same unknown names,
    // trimmed.
    const FakeReply failures[] = {FakeReply::json(500, R"({"error":"down"})"), closed,
                                  FakeReply::json(200, R"({"characters":{"id":1}})"), FakeReply::json(200, "[]"),
                                  FakeReply::json(200, R"({"agents":[]})")};
    for (const auto& reply : failures) {
        esi.reply("POST", "/universe/ids", reply);
        EXPECT_EQ(resolve_local_names(read), unknown) << reply.status << " " << reply.body;
    }
}

}  // namespace
}  // namespace vantrel::app
