/*
 * Tests both halves of fault handling for the Local list. diagnose_local_reading turns a reading
 * into at most one fault, so the order of its rules matters. describe_local_fault and fault_hint
 * then turn a fault into a log line and a text for the user, compared word for word.
 */
#include "domain/localwatch/local_faults.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::localwatch {
namespace {

const std::vector<LocalRow> fitting = {{10, 24, MarkKind::grey}, {30, 44, MarkKind::blue}};
// The second row is 3 high, too low for a row at scale 0.9. A red mark is present on purpose: the
// case asks for red as the own mark, so only the fit is left to report.
const std::vector<LocalRow> misfit = {{10, 24, MarkKind::grey}, {27, 30, MarkKind::red}};

// The own mark is passed as a uint8_t because kOwnMarkUnknown can stand in its place.
constexpr uint8_t kRed = static_cast<uint8_t>(MarkKind::red);

TEST(LocalFaults, DiagnosisTakesTheFirstRuleThatApplies) {
    struct Case {
        std::string what;
        bool usable;
        std::vector<LocalRow> rows;
        uint8_t own;
        bool partial;
        std::optional<LocalReadFault> want;
    };
    LocalReadFault own_missing{LocalFaultKind::own_row_missing};
    own_missing.own = MarkKind::red;
    // The fault carries the marks that were seen, in list order.
    own_missing.marks = {MarkKind::grey, MarkKind::blue};
    LocalReadFault rows_off{LocalFaultKind::rows_misfit};
    // Pairs of top and height, not top and bottom: the row from 27 to 30 is reported as (27, 3).
    rows_off.rows = {{10, 14}, {27, 3}};
    const Case cases[] = {
        {"no divider before anything", false, {}, kRed, false, LocalReadFault{LocalFaultKind::no_divider}},
        {"no rows", true, {}, kRed, false, LocalReadFault{LocalFaultKind::no_rows}},
        {"a complete list without the own mark", true, fitting, kRed, false, own_missing},
        {"a partial list may hide the own row", true, fitting, kRed, true, std::nullopt},
        {"own mark unknown", true, fitting, kOwnMarkUnknown, false, std::nullopt},
        {"own mark there", true, fitting, static_cast<uint8_t>(MarkKind::blue), false, std::nullopt},
        {"rows that don't fit", true, misfit, kRed, false, rows_off},
    };
    // The same scale throughout, so only the rows, the own mark and the two switches decide.
    for (const auto& c : cases) EXPECT_EQ(diagnose_local_reading(c.usable, c.rows, 0.9, c.own, c.partial), c.want) << c.what;
}

TEST(LocalFaults, EachFaultHasItsLogWordingAndHint) {
    LocalReadFault misfit{LocalFaultKind::rows_misfit};
    // Both heights are 14 here. The wording only prints what the fault carries and doesn't judge
    // the rows again.
    misfit.rows = {{10, 14}, {27, 14}};
    LocalReadFault own{LocalFaultKind::own_row_missing};
    own.own = MarkKind::red;
    own.marks = {MarkKind::grey, MarkKind::none, MarkKind::purple};
    // Shared by two faults: a missing divider and an empty list differ in the log but give the
    // user the same advice.
    const std::string no_local =
        "no Local window where EVE last saved it. Normal in planet view, the map or a loading screen. Otherwise open "
        "Local in EVE; after moving it, wait a minute for EVE to save its new place.";
    struct Case {
        LocalReadFault fault;
        std::string log, hint;
    };
    const Case cases[] = {
        {{LocalFaultKind::minimized}, "Local is minimized", "the Local window is minimized in EVE. Open it again."},
        {{LocalFaultKind::no_divider}, "no chat/member-list divider line", no_local},
        {{LocalFaultKind::no_rows}, "no rows in the member list", no_local},
        {misfit, "rows don't look like a member list (y, height: [(10, 14), (27, 14)])",
         "Local is there, but its names can't be made out. Move other windows off it; if space shows through it, make "
         "EVE's windows less transparent (EVE settings)."},
        {own, "own row (red) not in the list [\"neutral\", \"no standing\", \"fleet\"]",
         "your own row couldn't be made out. Vantrel looks for it again every minute; if this stays, move other "
         "windows off Local."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe_local_fault(c.fault), c.log);
        EXPECT_EQ(fault_hint(c.fault), c.hint) << c.log;
    }
    // Without rows the brackets stay, empty.
    EXPECT_EQ(describe_local_fault(LocalReadFault{LocalFaultKind::rows_misfit}),
              "rows don't look like a member list (y, height: [])");
}

}  // namespace
}  // namespace vantrel::domain::localwatch
