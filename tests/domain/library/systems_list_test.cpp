#include "domain/library/systems_list.hpp"

#include "base/json_text.hpp"
#include "tests/support/library_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain::library {
namespace {

using wormhole::DisputedStatics;
using wormhole::WormholeStaticsTable;

TEST(SystemsList, ListsWhatCcpConfirmsWithStaticsAndTheirDestinations) {
    test::LibraryCheck check;
    LibraryFacts& f = check.facts;
    f.systems = {
        {1, {"J100001", 3, false}},
        {2, {"J-CCP", 3, false}},        // the table calls it otherwise: class 3 must agree
        {3, {"Sentinel MZ", 16, true}},  // a Drifter system may bear another name
        {4, {"J100004", 5, true}},
        {5, {"J100005", 5, false}},
        {6, {"J100006", 5, false}},
        {7, {"Thera", 12, false}},
    };
    f.wormhole_types = {{"B274", 7, 960, 2e9, 3e8, 0}, {"C247", 3, 960, 2e9, 3e8, 0}, {"C247", 4, 960, 2e9, 3e8, 0}};
    WormholeStaticsTable table;
    table.rows = {
        {9, "J100009", 3, "", {"B274"}},                   // not in CCP's data
        {1, "J100001", 3, "Wolf-Rayet Star", {"B274", "Q999"}},
        {2, "J100002", 3, "", {}},
        {3, "J055520", 16, "Red Giant", {"B274"}},
        {4, "J100004", 5, "Black Hole", {"C247"}},
        {5, "J100005", 5, "", {"B274"}},
        {6, "J100006", 5, "", {"C247", "B274"}},
        {7, "Thera", 12, "", {}},
    };
    const DisputedStatics disputed = {{"J100005", {}}, {"J100006", {"C247"}}, {"J055520", {"B274"}}};
    const std::string got = json_text(wormhole_systems_list(check.context(), table, disputed));
    // By class label, then unshattered first, then CCP's name. A later wormhole
    // type of one code names its destination; an unknown code has none.
    EXPECT_EQ(got,
              "["
              R"(["J100001","C3","Wolf-Rayet",[["B274","High-sec"],["Q999",""]],0,"",1],)"
              R"(["J100005","C5","",[],0,"",0],)"
              R"(["J100006","C5","",[["C247","C4"]],0,"",0],)"
              R"(["J100004","C5","Black Hole",[["C247","C4"]],1,"",1],)"
              R"(["Sentinel MZ","Drifter","Red Giant",[["B274","High-sec"]],1,"J055520",0],)"
              R"(["Thera","Thera","",[],0,"",1])"
              "]");
    EXPECT_EQ(check.context().left_out, (LeftOut{{std::string(kSystemNotInCcp), {"J100009", "J100002"}}}));
}

}  // namespace
}  // namespace vantrel::domain::library
