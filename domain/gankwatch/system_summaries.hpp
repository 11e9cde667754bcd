// What happened lately in each system of the alert area: its gank kills, CONCORD
// kills and fights, the groups seen there, and whether the fights look like a
// camp. The watch panel shows these rows and the gank alerts raise notices
// from them. Pure and never failing; times compare as bytes, as in ganker_ranking.
#pragma once
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// A camp: 3 fights within 30 minutes (inclusive), one pilot on 3 of them.
inline constexpr double kCampWindowSeconds = 1800;
inline constexpr size_t kCampFights = 3;

enum class KillClass { gank, concord, fight };

struct SystemKill {
    std::string time;
    int64_t killmail_id = 0;
    KillClass kill_class = KillClass::gank;   // "class" is a C++ keyword
    bool operator==(const SystemKill&) const = default;
};

struct SystemRow {
    std::string last;                            // latest counted kill
    std::vector<std::pair<Kind, int64_t>> groups;   // most frequent first, then lower id
    std::vector<SystemKill> kills;               // newest first, then larger id
    int64_t system_id = 0;
    uint64_t ganks = 0;
    double isk = 0;                              // of the gank kills
    uint64_t concord = 0;
    uint64_t fights = 0;
    int32_t jumps = 0;                           // from the centre, as the area gives it
    bool camp = false;
    bool operator==(const SystemRow&) const = default;
};

// One row per alert-area system with a kill at or after the cutoff. Each
// killmail counts once, as the first of gank, CONCORD kill, fight that lists it.
// Rows: the later last kill first, then fewer jumps, then the lower system id.
std::vector<SystemRow> system_summaries(std::span<const GankKill> kills, std::span<const Concorded> concord,
                                        std::span<const Fight> fights,
                                        const std::unordered_map<int64_t, int32_t>& alert, std::string_view cutoff);

// Whether some 30-minute window of fights holds at least 3 with one pilot on 3
// of them. Fights whose time doesn't read are left out.
bool is_camp(std::span<const Fight> fights);

}  // namespace vantrel::domain
