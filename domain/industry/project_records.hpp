// The project book's records: the build projects, what they are to deliver, their
// jobs and extra costs, as the saved book holds them. The book's reader and writer,
// the build planner and the project pages all work on these values.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/industry/project_status.hpp"

namespace vantrel::domain {

// Saved as "Keep" or "Sell"; declaration order is the saved numeric order.
enum class Purpose : std::uint8_t { keep, sell };

inline constexpr std::array<Purpose, 2> kPurposes{Purpose::keep, Purpose::sell};

// "Keep" or "Sell".
std::string_view purpose_word(Purpose p);

// The purpose whose word is exactly `word`; nothing for any other text.
std::optional<Purpose> purpose_from_word(std::string_view word);

struct Target {
    int64_t type_id = 0;
    int64_t want = 0;
    Purpose purpose = Purpose::keep;
    bool operator==(const Target&) const = default;
};

struct Job {
    uint64_t id = 0;
    int64_t type_id = 0;
    int64_t runs = 0;
    int64_t pilot = 0;                  // 0: nobody chosen
    ProjectStatus status = ProjectStatus::planned;
    std::optional<int64_t> esi_job;     // the game's job this one is linked to
    std::string end;
    double fee = 0;
    double material_cost = 0;
    int64_t per_run = 1;                // a missing value means one unit a run, not none
    int64_t sold = 0;
    double revenue = 0;
    std::string created;
    bool manual = false;                // the status was set by hand
    std::string game;                   // the linked game job's own state word
    bool operator==(const Job&) const = default;
};

// Units a job makes: runs × per run (a per run below 1 counts 1), saturating.
int64_t project_job_units(const Job& job);

struct Cost {
    std::string label;
    double isk = 0;
    bool operator==(const Cost&) const = default;
};

struct Project {
    uint64_t id = 0;
    std::string name;
    std::string created;
    bool archived = false;
    int64_t build_at = 0;               // 0 or less: the settings' default build place
    std::vector<Target> targets;
    std::map<int64_t, bool> choices;    // type id -> true: make it, false: buy it
    std::vector<Job> jobs;
    std::vector<Cost> costs;
    std::string notes;
    bool operator==(const Project&) const = default;
};

struct Book {
    uint64_t next_id = 0;
    std::vector<Project> projects;
    std::set<int64_t> claimed_sales;    // sale transactions already credited to a project
    std::set<int64_t> ignored_jobs;     // game jobs that must never join a project again
    bool operator==(const Book&) const = default;
};

}  // namespace vantrel::domain
