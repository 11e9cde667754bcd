/*
 * Feeds notification_type_category a type name and a text and checks the NoticeInfo that comes
 * back. The first test varies the type with an empty text, which settles title and category. The
 * second keeps one type and varies the text, from which the references and the amount are read, so
 * a failing table points at one half of the result.
 */
#include "domain/notices/notification_types.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vantrel::domain {
namespace {

using Refs = std::vector<std::pair<std::string_view, int64_t>>;

TEST(NotificationTypes, TitleAndCategoryComeFromTheTypeName) {
    struct Case {
        std::string_view type, title, category;
    };
    // Some titles are fixed wordings, such as CloneActivationMsg giving Clone activated. Others
    // are the name split at its capitals, with a trailing Msg or digit dropped: CorpAllBillMsg
    // gives Corp all bill, and the run NPC stays whole.
    const Case cases[] = {
        {"StructureUnderAttack2", "Structure under attack", "Structures"},
        {"CorpAllBillMsg", "Corp all bill", "Corporation"},
        {"JumpCloneDeletedMsg", "Jump clone deleted", "Clones"},
        {"CloneActivationMsg", "Clone activated", "Clones"},
        {"FacWarLPPayoutKill", "Faction warfare LP for a kill", "Faction warfare"},
        {"WarDeclared", "War declared", "Wars"},
        {"NPCStandingsGained", "NPC standings gained", "Standings"},
        {"CharLeftCorpMsg", "A member left the corporation", "Corporation"},
        {"ContractRegionChangedToPochven", "Contract moved to Pochven", "Contracts"},
        {"ContactAdd", "Added as a contact", "Contacts"},
        {"SovCommandNodeEventStarted", "Sov command node event started", "Sovereignty"},
        {"GameTimeReceived", "Game time received", "Account"},
        {"structureUnderAttack", "structure under attack", "Other"},   // prefixes count case
        {"Unheard", "Unheard", "Other"},
        {"", "", "Other"},
    };
    for (const Case& c : cases) {
        const NoticeInfo info = notification_type_category(c.type, "");
        EXPECT_EQ(info.title, c.title) << c.type;
        EXPECT_EQ(info.category, c.category) << c.type;
        EXPECT_FALSE(info.has_amount) << c.type;
        EXPECT_TRUE(info.references.empty()) << c.type;
    }
}

TEST(NotificationTypes, ReferencesAndAmountAreReadFromTheText) {
    struct Case {
        std::string_view text;
        Refs refs;
        bool has_amount;
        double amount;
    };
    // The first amount key that holds a number ends the search, even at 0: amount: 0 hides payout:
    // 5000, while the unreadable amount: abc is passed over.
    const Case cases[] = {
        {"charID: 90000001\naggressorID: 90000001\n", {{"Pilot", 90000001}}, false, 0},
        // Table order, not line order.
        {"typeID: 587\nsolarSystemID: 30000142\nagentID: 3008416\n",
         {{"Agent", 3008416}, {"System", 30000142}, {"Item", 587}},
         false,
         0},
        {"amount: 0\npayout: 5000\n", {}, false, 0},
        {"amount: abc\npayout: 5000\n", {}, true, 5000},
        {"bounty: 1.5e6\niskValue: '250000.5'\n", {}, true, 250000.5},   // key order decides
        {"solarSystemID: 30000142.5\n", {}, false, 0},
        {"typeID: -5\n", {}, false, 0},
        {"typeID: '587'\n", {{"Item", 587}}, false, 0},
        {"typeID: \"587\"\n", {{"Item", 587}}, false, 0},
        {"typeID: 5.87e2\n", {{"Item", 587}}, false, 0},
        {"typeID: +587\ncharID: ++1\nagentID: +-2\n", {{"Item", 587}}, false, 0},
        {"typeID: 1e30\n", {{"Item", std::numeric_limits<int64_t>::max()}}, false, 0},
        {"typeID: inf\ncharID: nan\n", {}, false, 0},
        {"typeID: 587\ntypeID: 588\ntypeID: 587\n", {{"Item", 587}, {"Item", 588}}, false, 0},
        {"  typeID: 587\n- charID: 1\n", {}, false, 0},   // nested values are no references
        {"corpID: 98000001\ncorporationID: 98000001\nallianceID: 99000001\n",
         {{"Corporation", 98000001}, {"Alliance", 99000001}},
         false,
         0},
        {"amount: -50\n", {}, false, -50},
    };
    for (const Case& c : cases) {
        const NoticeInfo info = notification_type_category("KillReportVictim", c.text);
        EXPECT_EQ(info.references, c.refs) << c.text;
        EXPECT_EQ(info.has_amount, c.has_amount) << c.text;
        // The flag and the value are separate: amount: -50 leaves -50 in the field with has_amount
        // false. Where both are unset in the table, the value is not compared.
        if (c.has_amount || c.amount != 0) EXPECT_EQ(info.amount, c.amount) << c.text;
    }
}

}  // namespace
}  // namespace vantrel::domain
