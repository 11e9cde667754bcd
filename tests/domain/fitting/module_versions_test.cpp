#include "domain/fitting/module_versions.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Ids = std::vector<int64_t>;

constexpr int64_t kParent = 2000, kTechTwo = 2001, kFaction = 2002;
constexpr int64_t kAlone = 2100;
constexpr int64_t kEmptyParent = 2200, kOrphan = 2201;
constexpr int64_t kNoT2Parent = 2300, kNoT2Variant = 2301;

// A meta-1 parent with a Tech II and a faction variation; a type in no group;
// a parent whose variations row is empty, with a type naming it; a group
// without Tech II whose variation has no meta group at all.
std::shared_ptr<const FittingData> versions_data() {
    FittingDataBuilder b;
    b.type(kParent, {.category = kModuleCategory, .meta_group = 1});
    b.type(kTechTwo, {.category = kModuleCategory, .meta_group = 2, .variant_of = kParent});
    b.type(kFaction, {.category = kModuleCategory, .meta_group = 4, .variant_of = kParent});
    b.type(kAlone, {.category = kModuleCategory, .meta_group = 2});
    b.type(kNoT2Parent, {.category = kModuleCategory, .meta_group = 1});
    b.type(kNoT2Variant, {.category = kModuleCategory, .variant_of = kNoT2Parent});
    b.data().variants[kEmptyParent] = {};
    b.data().variant_parent[kOrphan] = kEmptyParent;
    return b.build();
}

TEST(ModuleVersions, OtherVersionsAreTheParentAndItsVariationsButTheTypeAsked) {
    const auto data = versions_data();
    struct Case {
        int64_t type;
        Ids versions;
        int64_t parent;
        std::optional<int64_t> tech_two;
    };
    const Case cases[] = {
        {kParent, {kTechTwo, kFaction}, kParent, kTechTwo},
        {kTechTwo, {kParent, kFaction}, kParent, kTechTwo},
        {kFaction, {kParent, kTechTwo}, kParent, kTechTwo},
        {kAlone, {}, kAlone, kAlone},                  // Tech II itself, in no group
        {kOrphan, {}, kEmptyParent, std::nullopt},     // the parent's variations row is empty
        {kNoT2Parent, {kNoT2Variant}, kNoT2Parent, std::nullopt},
        {kNoT2Variant, {kNoT2Parent}, kNoT2Parent, std::nullopt},
        {9999, {}, 9999, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(other_versions(*data, c.type), c.versions) << c.type;
        EXPECT_EQ(variation_parent(*data, c.type), c.parent) << c.type;
        EXPECT_EQ(tech_two_version(*data, c.type), c.tech_two) << c.type;
    }
}

TEST(ModuleVersions, PriceOfReadsOnlyThePrice) {
    struct Record {
        double price;
        bool esi_average;
    };
    const std::unordered_map<int64_t, Record> prices = {{2001, {1.5e6, true}}, {2002, {0, false}}};
    EXPECT_EQ(price_of(prices, 2001), 1.5e6);
    EXPECT_EQ(price_of(prices, 2002), 0.0);
    EXPECT_EQ(price_of(prices, 2000), std::nullopt);
}

}  // namespace
}  // namespace vantrel::domain
