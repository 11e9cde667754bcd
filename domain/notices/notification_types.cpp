/*
 * Turns a notification's type name and body text into a title, a category, a list of labelled ids
 * and an amount. The name, without its trailing digits, is looked up in the title and category
 * tables. The body is parsed once into pairs, which are then searched in the order of the
 * reference and amount tables, so those tables' order shapes the result. The amount search returns
 * as soon as it succeeds, so anything added to the result has to be filled in before it.
 */
#include "domain/notices/notification_types.hpp"

#include "domain/industry/notice_fields.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace vantrel::domain {
namespace {

// What `key` means depends on the table: a whole type name in kTitles, the beginning of one in
// kCategories, a field name of the body in kReferences. The views point at string literals, which
// live as long as the program.
struct Row {
    std::string_view key;
    std::string_view text;
};

// The declared size must match the rows here and in the tables below. Too many rows don't compile,
// but too few leave rows with empty keys; in kCategories an empty key begins every name and, being
// last, would blank every category.
constexpr std::array<Row, 46> kTitles = {{
    {"MissionOfferExpirationMsg", "Mission offer expired"},
    {"MissionTimeoutMsg", "Mission timed out"},
    {"MissionCanceledTriglavian", "Mission cancelled"},
    {"StoryLineMissionAvailableMsg", "Storyline mission available"},
    {"ResearchMissionAvailableMsg", "Research mission available"},
    {"AgentRetiredTrigravian", "Agent retired"},
    {"SkillTrainingComplete", "Skill training complete"},
    {"SkillEmptyQueue", "Skill queue empty"},
    {"SkillInjectorsAvailable", "Skill injectors available"},
    {"KillReportVictim", "You lost a ship"},
    {"KillReportFinalBlow", "You got a final blow"},
    {"KillRightAvailable", "Kill right available"},
    {"KillRightEarned", "Kill right earned"},
    {"InsurancePayoutMsg", "Insurance paid out"},
    {"InsuranceIssuedMsg", "Insurance issued"},
    {"InsuranceExpirationMsg", "Insurance expired"},
    {"BountyClaimMsg", "Bounty claimed"},
    {"BountyPlacedChar", "Bounty placed on you"},
    {"BountyYourBountyClaimed", "Your bounty was claimed"},
    {"ContractRegionChangedToPochven", "Contract moved to Pochven"},
    {"CorpAppNewMsg", "New corporation application"},
    {"CorpAppAcceptMsg", "Corporation application accepted"},
    {"CorpAppRejectMsg", "Corporation application rejected"},
    {"CharAppAcceptMsg", "Your application was accepted"},
    {"CharLeftCorpMsg", "A member left the corporation"},
    {"CorpNewCEOMsg", "New corporation CEO"},
    {"CorpTaxChangeMsg", "Corporation tax changed"},
    {"WarDeclared", "War declared"},
    {"WarInherited", "War inherited"},
    {"WarRetractedByConcord", "War retracted by CONCORD"},
    {"StructureUnderAttack", "Structure under attack"},
    {"StructureLostShields", "Structure lost shields"},
    {"StructureLostArmor", "Structure lost armor"},
    {"StructureDestroyed", "Structure destroyed"},
    {"StructureFuelAlert", "Structure low on fuel"},
    {"TowerAlertMsg", "Control tower under attack"},
    {"MoonminingExtractionFinished", "Moon extraction finished"},
    {"ContactAdd", "Added as a contact"},
    {"ContactEdit", "Contact standing changed"},
    {"FacWarLPPayoutKill", "Faction warfare LP for a kill"},
    {"NPCStandingsLost", "NPC standings lost"},
    {"NPCStandingsGained", "NPC standings gained"},
    {"CloneActivationMsg", "Clone activated"},
    {"JumpCloneDeletedMsg", "Jump clone deleted"},
    {"GameTimeAdded", "Game time added"},
    {"GameTimeReceived", "Game time received"},
}};

// No prefix here begins another row's prefix with a different label, so the
// order of testing does not matter.
constexpr std::array<Row, 24> kCategories = {{
    {"Mission", "Missions"},     {"StoryLine", "Missions"},  {"Research", "Missions"},
    {"Agent", "Missions"},       {"Skill", "Skills"},        {"Kill", "Combat"},
    {"Bounty", "Combat"},        {"Insurance", "Insurance"}, {"War", "Wars"},
    {"FacWar", "Faction warfare"}, {"Structure", "Structures"}, {"Tower", "Structures"},
    {"Moon", "Structures"},      {"Sov", "Sovereignty"},     {"Corp", "Corporation"},
    {"CharApp", "Corporation"},  {"CharLeft", "Corporation"}, {"Alliance", "Alliance"},
    {"Contact", "Contacts"},     {"Contract", "Contracts"},  {"NPCStandings", "Standings"},
    {"Clone", "Clones"},         {"JumpClone", "Clones"},    {"GameTime", "Account"},
}};
constexpr std::string_view kOtherCategory = "Other";

// The order of rows is the order of the references in the result, and it decides which label
// survives when two fields hold the same id.
constexpr std::array<Row, 14> kReferences = {{
    {"agentID", "Agent"},
    {"charID", "Pilot"},
    {"victimID", "Victim"},
    {"aggressorID", "Attacker"},
    {"senderCharID", "From"},
    {"corpID", "Corporation"},
    {"corporationID", "Corporation"},
    {"allianceID", "Alliance"},
    {"declaredByID", "Declared by"},
    {"againstID", "Against"},
    {"solarSystemID", "System"},
    {"shipTypeID", "Ship"},
    {"typeID", "Item"},
    {"structureTypeID", "Structure"},
}};

// In order of preference: "payout" is only tried when no "amount" field holds a readable number.
constexpr std::array<std::string_view, 4> kAmountKeys = {"amount", "payout", "iskValue", "bounty"};

// A decimal floating-point number filling the whole text ("+" allowed, as
// well as "inf" and "nan"); nothing otherwise.
std::optional<double> read_number(std::string_view text) {
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // from_chars takes a leading "-" itself but no "+", so the "+" is stripped by hand. Without
    // the second test "+-5" would then read as -5.
    if (text.empty() || (plus && (text.front() == '+' || text.front() == '-'))) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // The whole text has to be used up: "1.5e3" reads as 1500, while "12 ISK" stops early and
    // "1e999" is out of range, so both give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

NoticeInfo notification_type_category(std::string_view type_name, std::string_view text) {
    // Numbered variants share one entry: "CorpAppNewMsg2" is looked up as "CorpAppNewMsg".
    std::string_view base = type_name;
    while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.remove_suffix(1);

    NoticeInfo info;
    for (const Row& row : kTitles)
        if (row.key == base) info.title = row.text;
    // Names the table doesn't list get a title made from the name itself, also without its
    // trailing digits.
    if (info.title.empty()) info.title = humanize_notice_type(base);
    info.category = kOtherCategory;
    // Prefixes reach further than the titles: names beginning "Sov" or "Alliance" have no title
    // row above but still get their category.
    for (const Row& row : kCategories)
        if (base.starts_with(row.key)) info.category = row.text;

    const auto pairs = parse_notice_fields(text);
    for (const Row& row : kReferences) {
        for (const auto& [key, value] : pairs) {
            if (key != row.key) continue;
            auto v = read_number(trim_quotes(value));
            // Only positive whole numbers pass as ids: "0", "-5", "12.5", "nan" and "inf" are
            // skipped, and the search goes on with the next pair. The finite test is needed
            // because infinity passes the other two.
            if (!v || !(*v > 0) || !std::isfinite(*v) || std::trunc(*v) != *v) continue;
            // 2^63 and up is no signed 64-bit number: held at the largest.
            const int64_t id = *v >= 9223372036854775808.0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(*v);
            bool seen = false;
            // Compares ids across all labels: with charID and victimID both 90, only "Pilot" 90 is
            // kept. The list is scanned because it has to keep its order.
            for (const auto& r : info.references) seen = seen || r.second == id;
            if (!seen) info.references.emplace_back(row.text, id);
        }
    }
    for (std::string_view amount_key : kAmountKeys) {
        for (const auto& [key, value] : pairs) {
            if (key != amount_key) continue;
            // A value that doesn't read lets the search go on, but the first one that does ends
            // it, even at 0 or below: "amount" 0 beside "payout" 500 gives amount 0 with
            // has_amount false.
            if (auto v = read_number(trim_quotes(value))) {
                info.amount = *v;
                info.has_amount = *v > 0;
                return info;
            }
        }
    }
    return info;
}

}  // namespace vantrel::domain
