// Which pilot opens the support character's window: one with a client open,
// main pilots first, that may open windows.
#include "domain/support/donate_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using Kind = DonatePick::Kind;

// The index points into the candidate list as it was passed, not into the main-first order. With
// Alt at 0 and Main Guy at 1, both open and both allowed, the answer is Chosen with 1. When no
// open pilot may open windows, the index names the first open one in main-first order.
TEST(PickDonatePilot, OpenClientsMainFirstThenTheScope) {
    struct Case {
        std::string why;
        std::vector<DonateCandidate> candidates;
        // Client names match a candidate whatever their case and outer blanks, as "ann bee  " does
        // for " Ann Bee". Their own order has no say: clients B, A still choose candidate A at 0.
        std::vector<std::string> clients;
        DonatePick want;
    };
    const Case cases[] = {
        {"no client at all", {{"Ann", true, true}}, {}, {Kind::NoClientOpen, 0}},
        {"clients of others", {{"Ann", true, true}}, {"Zed"}, {Kind::NoClientOpen, 0}},
        {"only the non-main one may", {{"Main Guy", true, false}, {"Alt", false, true}}, {"Alt", "Main Guy"},
         {Kind::Chosen, 1}},
        {"both may: the main one", {{"Alt", false, true}, {"Main Guy", true, true}}, {"Alt", "Main Guy"},
         {Kind::Chosen, 1}},
        {"list order among equals", {{"A", false, true}, {"B", false, true}}, {"B", "A"}, {Kind::Chosen, 0}},
        {"case and blanks", {{" Ann Bee", false, true}}, {"ann bee  "}, {Kind::Chosen, 0}},
        {"none may: the first in main-first order", {{"Alt", false, false}, {"Main Guy", true, false}},
         {"Alt", "Main Guy"}, {Kind::NoneMayOpenWindows, 1}},
        {"an open one that may not, a closed one that may", {{"Ann", false, false}, {"Bob", true, true}}, {"Ann"},
         {Kind::NoneMayOpenWindows, 0}},
    };
    for (const auto& c : cases) {
        const auto got = pick_donate_pilot(c.candidates, c.clients);
        EXPECT_EQ(got.kind, c.want.kind) << c.why;
        // With no client open there is no pilot to point at, so the 0 in those rows is filler and
        // goes unchecked.
        if (c.want.kind != Kind::NoClientOpen) EXPECT_EQ(got.index, c.want.index) << c.why;
    }
}

// The three pieces are joined with nothing between them, so the blanks between the sentences must
// come from the pieces themselves.
TEST(DonateTexts, ReadAsTheAnswerShowsThem) {
    EXPECT_EQ(donate_copied_prefix("Vantrel Fund") + donate_instructions("Vantrel Fund") + donate_access_hint("Ann"),
              "Copied \"Vantrel Fund\". In game, search for Vantrel Fund, open their info, right-click the portrait "
              "and choose Give Money. Thank you! (To open it for you next time, update Ann's access on EVE access.)");
    EXPECT_EQ(donate_done_text("Vantrel Fund", "Ann"),
              "Vantrel Fund's info is open in Ann's client: right-click the portrait and choose Give Money. Thank you!");
}

}  // namespace
}  // namespace vantrel::domain
