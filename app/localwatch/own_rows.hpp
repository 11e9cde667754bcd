// Finding the watching pilot's own row in its Local list by name, off the watch
// thread: the own-mark probe reads every row now and then and remembers the
// mark next to the pilot's name (the pilot's own mark); the own-row check reads
// the rows carrying that mark and stores whether, and where, the name is among
// them. Each kind has at most one worker in flight per pilot; the watch thread
// never waits and reads whatever answer is stored. The pilot read starts both
// and asks the answers; the alarm worker also remembers own marks.
#pragma once
#include "base/picture.hpp"
#include "domain/localwatch/local_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::localwatch::LocalRow;
using domain::localwatch::MarkKind;

class LocalWatcher;

// The texts of these rows of the member-list picture, read from the name
// column rightwards (at most the last column), one per row, empty where
// nothing was read.
std::vector<std::string> read_row_texts(const Picture& picture, uint32_t name_column, std::span<const LocalRow> rows);

// The remembered own mark; none until a probe or an alarm worker saw it.
std::optional<MarkKind> own_mark(uint64_t character_id);
void remember_own_mark(uint64_t character_id, MarkKind mark);

// Positions of the rows with that mark, top to bottom.
std::vector<size_t> rows_with_mark(std::span<const LocalRow> rows, MarkKind mark);

// What the last finished check found for the rows it was given.
struct OwnRowAnswer {
    std::vector<uint64_t> rows;   // positions checked
    bool found = false;
    uint64_t row = 0;             // where the name was; meaningful when found

    bool operator==(const OwnRowAnswer&) const = default;
};
std::optional<OwnRowAnswer> own_row_answer(uint64_t character_id);

struct OwnRow {
    bool found = false;   // leave `row` out of the counts
    size_t row = 0;
};

// No row with the own mark: not found, nothing started. An answer for exactly
// these rows is used as it stands and checked again after 3 s; otherwise the
// last answer's `found` (yes before any answer) with the topmost such row, and
// again after 1 s. A due check starts a worker unless one is still running.
// Throws when no thread can be started.
OwnRow own_row_check(LocalWatcher& watcher, uint64_t character_id, std::string_view pilot_name, MarkKind own,
                     std::span<const LocalRow> rows, const Picture& picture, uint32_t name_column);

// Starts a probe of every row unless one is still running for the pilot;
// throws when no thread can be started.
void start_own_mark_probe(uint64_t character_id, std::string_view pilot_name, const Picture& picture,
                          uint32_t name_column, std::span<const LocalRow> rows);

// Tests: no marks, answers or workers remembered.
void reset_own_rows_for_tests();

}  // namespace vantrel::app
