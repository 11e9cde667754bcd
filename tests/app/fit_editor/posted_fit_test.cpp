/*
 * Feeds parsed request bodies to read_posted_fit and checks that each gives either the expected
 * document or the same fixed error sentence.
 */
#include "app/fit_editor/posted_fit.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::app {
namespace {

TEST(PostedFit, ReadsTheDocumentInEitherFormAndRefusesAnythingElseWithOneSentence) {
    domain::Doc rifter = domain::new_fit_doc(587);
    // Only the name is set, so the rows that spell out the pilot as all5 and the racks as empty
    // match only because new_fit_doc already fills those in.
    rifter.name = "Brawler";
    struct Case {
        std::string request;
        // An empty optional means the request must be refused. The empty doc object is not such a
        // case: it reads as a default Doc.
        std::optional<domain::Doc> want;
    };
    const Case cases[] = {
        {R"({"doc":{"ship":587,"name":"Brawler","pilot":"all5"},"op":{"do":"look"}})", rifter},
        {R"({"doc":[587,"Brawler",[[],[],[],[],[]],[],[],[],[],null,[],"all5"]})", rifter},
        {R"({"doc":{}})", domain::Doc{}},
        {R"({"doc":"{\"ship\":587}"})", std::nullopt},
        {R"({"doc":587})", std::nullopt},
        {R"({"doc":null})", std::nullopt},
        {R"({"doc":true})", std::nullopt},
        {R"({"fit":{"ship":587}})", std::nullopt},
        {R"({"doc":{"ship":"587"}})", std::nullopt},
        {R"({"doc":[587,"Brawler",7]})", std::nullopt},
        {R"([{"ship":587}])", std::nullopt},
        {R"("doc")", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = read_posted_fit(boost::json::parse(c.request));
        if (c.want) {
            // ASSERT stops here on a refusal, since the next line dereferences the result.
            ASSERT_TRUE(got) << c.request << ": " << got.error().text;
            EXPECT_EQ(*got, *c.want) << c.request;
        } else {
            ASSERT_FALSE(got) << c.request;
            EXPECT_EQ(got.error().text, "Couldn't read the fit. Reload the page.") << c.request;
        }
    }
}

}  // namespace
}  // namespace vantrel::app
