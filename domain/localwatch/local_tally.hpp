// Judgements over a read Local list: counting the rows of each mark and those
// that count as hostile under the player's settings, finding the watching
// pilot's own row by a tolerant name match, what a lookout's Local shows apart
// from the lookout itself, and the short tally and intel-line texts. The watch
// engine, the alarms, the Local reader and the Local model call them.
#pragma once
#include "domain/localwatch/local_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::localwatch {

// Which standing marks count as hostile (the Local watch settings' member).
// Rows with the mark unknown always count; blue, green and fleet rows never do.
struct Hostile {
    bool none = true;
    bool grey = true;
    bool orange = true;
    bool red = true;

    bool operator==(const Hostile&) const = default;
};

// True when a row with this mark counts as hostile under the flags.
bool counts_as_hostile(MarkKind mark, const Hostile& hostile);

// The counts of one reading. `total` counts every row; the others leave out
// the left-out row. Blue, green, fleet and unknown rows have no count of their
// own (unknown ones show in `hostile`).
struct Reading {
    uint32_t total = 0;
    uint32_t hostile = 0;
    uint32_t none = 0;
    uint32_t grey = 0;
    uint32_t orange = 0;
    uint32_t red = 0;

    bool operator==(const Reading&) const = default;
};

// What a lookout's Local shows besides the lookout. An absent own mark is
// stored as 255 where the record is written out.
struct LookoutReading {
    std::vector<std::string> others;
    Reading tally;
    std::optional<MarkKind> own_mark;

    bool operator==(const LookoutReading&) const = default;
};

Reading mark_tally(std::span<const LocalRow> rows, std::optional<size_t> left_out, const Hostile& hostile);
// Leaves out the first row carrying `mark`, and no row when none carries it.
Reading mark_tally_except(std::span<const LocalRow> rows, MarkKind mark, const Hostile& hostile);

// The name folded for comparing what text recognition read: Unicode lower
// case, letters and digits only, then i and l as 1 and o as 0.
std::u32string name_key(std::string_view text);
// Equal keys, or a listed key of 8 or more characters, shorter than the
// wanted one, that agrees with its start but for its own last character (a
// name the list cut short). An empty listed key is never alike.
bool names_alike(std::string_view listed, std::string_view wanted);
// The one exact match, else the one alike name; none when there are several.
std::optional<size_t> find_name_row(std::span<const std::string> names, std::string_view wanted);

// `name_rows[k]` is the index in `rows` of the row `names[k]` was read from.
LookoutReading lookout_reading(std::span<const LocalRow> rows, std::span<const std::string> names,
                               std::span<const size_t> name_rows, std::string_view own_name,
                               std::optional<size_t> excluded_row, const Hostile& hostile, const Reading& fallback);

// "3 neutral, 1 orange, 2 red" (parts left out at 0), or "all blue".
std::string tally_summary_text(const Reading& tally);

// head + "  " + the non-empty names (trimmed) joined by two spaces, or, with
// no name, head + " +" + count.
std::string intel_line_text(std::string_view head, std::span<const std::string> names, uint32_t count);

}  // namespace vantrel::domain::localwatch
