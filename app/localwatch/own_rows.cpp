/*
 * Keeps two stores shared by the watch thread and detached workers: each pilot's own mark, and the
 * latest answer on which row holds the pilot's name. A probe reads the text of the whole list and
 * fills the first; a check reads just the rows carrying that mark and fills the second. Callers
 * start work through start_worker, which admits one worker of a kind per pilot, and the result is
 * seen by a later pass, since nothing here waits for a thread. The slow text reading runs outside
 * the locks.
 */
#include "app/localwatch/own_rows.hpp"

#include "app/localwatch/local_watcher.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/ocr/ocr.hpp"
#include "app/server/workers.hpp"
#include "domain/localwatch/local_tally.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace vantrel::app {

namespace {

constexpr double kUnsettledRecheck = 1;
constexpr double kSettledRecheck = 3;

// Each map has its own lock, held to read or replace one entry; the set of
// running workers of a kind sits under its map's lock.
struct Marks {
    std::mutex mutex;
    std::map<uint64_t, MarkKind> marks;
    std::set<uint64_t> probing;
};
struct Answers {
    std::mutex mutex;
    std::map<uint64_t, OwnRowAnswer> answers;
    std::set<uint64_t> checking;
};

Marks& marks() {
    // Allocated once and never freed, so a detached worker still running while the process exits
    // can't meet a destroyed mutex or map.
    static auto* m = new Marks();
    return *m;
}

Answers& answers() {
    static auto* a = new Answers();
    return *a;
}

// Takes the pilot off the running set however the worker ends.
struct Running {
    std::mutex& mutex;
    std::set<uint64_t>& set;
    uint64_t id;
    ~Running() {
        std::lock_guard lock(mutex);
        set.erase(id);
    }
};

// Reads only the rows at `positions` and turns the hit back into a row of the full list: with
// positions {2, 5} and the name in the second text, k is 1 and the stored row is 5.
void check_worker(uint64_t id, const std::string& name, const Picture& picture, uint32_t name_column,
                  const std::vector<LocalRow>& rows, const std::vector<size_t>& positions) {
    Running running{answers().mutex, answers().checking, id};
    std::vector<LocalRow> asked;
    for (size_t p : positions) asked.push_back(rows[p]);
    const auto texts = read_row_texts(picture, name_column, asked);
    const auto k = domain::localwatch::find_name_row(texts, name);
    OwnRowAnswer answer{{positions.begin(), positions.end()}, k.has_value(), k ? positions[*k] : 0};
    // Declared after `running`, so this lock is released before that destructor takes the same
    // mutex; the other way round the worker would lock it twice.
    std::lock_guard lock(answers().mutex);
    answers().answers[id] = std::move(answer);
}

void probe_worker(uint64_t id, const std::string& name, const Picture& picture, uint32_t name_column,
                  const std::vector<LocalRow>& rows) {
    Running running{marks().mutex, marks().probing, id};
    const auto texts = read_row_texts(picture, name_column, rows);
    // A name that isn't found stores nothing, so a mark remembered earlier stays in place.
    if (const auto k = domain::localwatch::find_name_row(texts, name); k && *k < rows.size())
        remember_own_mark(id, rows[*k].mark);
}

// Marks the pilot running and starts the worker; a worker already running
// leaves it at that (false). A thread that can't start throws, as a failed
// pass must.
bool start_worker(std::mutex& mutex, std::set<uint64_t>& running, uint64_t id, std::string_view what,
                  std::function<void()> work) {
    {
        std::lock_guard lock(mutex);
        // Testing and marking happen in one insert under the lock, so two callers can't both start
        // a worker for the same pilot.
        if (!running.insert(id).second) return false;
    }
    if (!spawn_detached(what, std::move(work))) {
        std::lock_guard lock(mutex);
        // No worker exists to take the id off again, and leaving it would block this pilot's later
        // workers of the kind.
        running.erase(id);
        throw std::runtime_error(std::string(what) + ": no thread could be started");
    }
    return true;
}

}  // namespace

std::vector<std::string> read_row_texts(const Picture& picture, uint32_t name_column, std::span<const LocalRow> rows) {
    // Without this, an empty picture would make width - 1 wrap round to the largest uint32_t.
    if (picture.width == 0) return std::vector<std::string>(rows.size());
    return local_ocr_read(picture.pixels, picture.width, picture.height, std::min(name_column, picture.width - 1), rows);
}

std::optional<MarkKind> own_mark(uint64_t character_id) {
    std::lock_guard lock(marks().mutex);
    auto it = marks().marks.find(character_id);
    if (it == marks().marks.end()) return std::nullopt;
    return it->second;
}

void remember_own_mark(uint64_t character_id, MarkKind mark) {
    std::lock_guard lock(marks().mutex);
    marks().marks[character_id] = mark;
}

std::vector<size_t> rows_with_mark(std::span<const LocalRow> rows, MarkKind mark) {
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].mark == mark) out.push_back(i);
    return out;
}

std::optional<OwnRowAnswer> own_row_answer(uint64_t character_id) {
    std::lock_guard lock(answers().mutex);
    auto it = answers().answers.find(character_id);
    if (it == answers().answers.end()) return std::nullopt;
    return it->second;
}

OwnRow own_row_check(LocalWatcher& watcher, uint64_t character_id, std::string_view pilot_name, MarkKind own,
                     std::span<const LocalRow> rows, const Picture& picture, uint32_t name_column) {
    const std::vector<size_t> positions = rows_with_mark(rows, own);
    if (positions.empty()) return {};
    // A copy taken under the lock, so a worker may replace the stored answer while this one is
    // being compared.
    const auto stored = own_row_answer(character_id);
    // The positions must match exactly. An answer for rows {2, 5} is not settled for {3, 6}: if it
    // said found, this call answers found with row 3 until a new check finishes.
    const bool settled = stored && std::ranges::equal(stored->rows, positions, {}, {}, [](size_t p) { return uint64_t{p}; });
    OwnRow answer;
    double recheck = kUnsettledRecheck;
    if (settled) {
        answer = {stored->found, static_cast<size_t>(stored->row)};
        recheck = kSettledRecheck;
    } else {
        answer = {stored ? stored->found : true, positions.front()};
    }
    const double now = watch_mono();
    const auto last = watcher.own_row_checks.find(character_id);
    if (last == watcher.own_row_checks.end() || now - last->second > recheck) {
        // The worker outlives this call, so it takes its own name and row vector; the string_view
        // and span may point at memory that is gone by then.
        auto work = [id = character_id, name = std::string(pilot_name), picture, name_column,
                     all = std::vector<LocalRow>(rows.begin(), rows.end()), positions] {
            check_worker(id, name, picture, name_column, all, positions);
        };
        // The time is noted only when a worker really started. If the previous one is still
        // running, the check stays due and is tried again on the next call.
        if (start_worker(answers().mutex, answers().checking, character_id, "own row check", std::move(work)))
            watcher.own_row_checks[character_id] = now;
    }
    return answer;
}

void start_own_mark_probe(uint64_t character_id, std::string_view pilot_name, const Picture& picture,
                          uint32_t name_column, std::span<const LocalRow> rows) {
    auto work = [id = character_id, name = std::string(pilot_name), picture, name_column,
                 all = std::vector<LocalRow>(rows.begin(), rows.end())] {
        probe_worker(id, name, picture, name_column, all);
    };
    // The answer is dropped: a probe already running for the pilot will do, and the caller spaces
    // the attempts.
    start_worker(marks().mutex, marks().probing, character_id, "own mark probe", std::move(work));
}

// Running threads aren't stopped, so a worker has to be finished before this call or it stores its
// result afterwards.
void reset_own_rows_for_tests() {
    {
        std::lock_guard lock(marks().mutex);
        marks().marks.clear();
        marks().probing.clear();
    }
    std::lock_guard lock(answers().mutex);
    answers().answers.clear();
    answers().checking.clear();
}

}  // namespace vantrel::app
