// Why a picture of the Local window couldn't be read, as the watch tells it:
// the diagnosis of an untrusted reading, its wording for the log and the hint
// for the player. The pilot read and the Local check call them.
#pragma once
#include "domain/localwatch/local_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::localwatch {

enum class LocalFaultKind : uint8_t { minimized, no_divider, no_rows, rows_misfit, own_row_missing };

struct LocalReadFault {
    LocalFaultKind kind = LocalFaultKind::no_rows;
    std::vector<std::pair<uint32_t, uint32_t>> rows;   // rows_misfit: (top, height) of each row
    MarkKind own = MarkKind::none;                     // own_row_missing
    std::vector<MarkKind> marks;                       // own_row_missing: the rows' marks in order

    bool operator==(const LocalReadFault&) const = default;
};

inline constexpr uint8_t kOwnMarkUnknown = 255;

// The first rule that applies: no usable divider, no rows, rows that fit the
// scale but a complete list without the pilot's own mark (own 255: unknown),
// rows that don't fit the scale. None when the rows fit and nothing is missing.
std::optional<LocalReadFault> diagnose_local_reading(bool divider_usable, std::span<const LocalRow> rows, double scale,
                                                     uint8_t own, bool partial);

// The log's wording: "no rows in the member list", "rows don't look like a
// member list (y, height: [(10, 14), (27, 14)])", "own row (red) not in the list
// [\"neutral\", \"blue\"]"...
std::string describe_local_fault(const LocalReadFault& fault);

// What the player is told to do, in lower case to follow "Can't see Local: ".
std::string_view fault_hint(const LocalReadFault& fault);

// ["neutral", "blue"]: each mark's name in double quotes.
std::string mark_names_list(std::span<const MarkKind> marks);

}  // namespace vantrel::domain::localwatch
