// The industry pages' process-wide state: the scan's records, its progress line,
// the last failure, the last good scan and whether a scan runs, behind one lock,
// and the one worker that runs the scan and publishes its outcome. The scan is
// shared and never changed, so readers copy a pointer and render without the
// lock. The industry page, the Make tab, the ledger, the invention page and the
// home page read it; the `industry-scan` job, Rescan and the starters start it.
#pragma once
#include "app/industry/item_data.hpp"
#include "base/result.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/industry_lookups.hpp"
#include "domain/industry/item_costing.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

struct OwnedBlueprint {
    int64_t type_id = 0;   // the blueprint's type
    std::string owner;     // the pilot's name
    int64_t item_id = 0;
    int64_t runs = -1;     // -1 for an original
    int32_t me = 0;
    int32_t te = 0;
};

struct ScanPilot {
    std::string name;
    int64_t character_id = 0;
    std::vector<std::string> notes;
    std::vector<OwnedBlueprint> blueprints;      // in ESI order
    std::unordered_map<int64_t, int64_t> skills;  // skill type id -> trained level
    std::unordered_map<int64_t, double> standings;
    std::unordered_map<int64_t, int64_t> in_production;   // product type id -> runs of running jobs
    int32_t running_mfg_jobs = 0;
    int32_t running_other_jobs = 0;
};

struct CourierContract {
    std::string date_issued;   // YYYY-MM-DD
    std::string status;
    std::optional<int32_t> jumps;
    int64_t start_location_id = 0;
    int64_t end_location_id = 0;
    double volume = 0;
    double collateral = 0;
    double reward = 0;
};

struct SkillNeed {
    std::string name;   // the skill's, or its id in decimal when the static data lacks it
    int64_t level = 0;
};

struct MakeIdea {
    std::optional<double> bp_price;
    std::optional<int64_t> copy_units;
    int64_t bp_id = 0;
    int64_t product_type_id = 0;
    int64_t units_per_run = 1;
    int64_t base_seconds = 0;
    std::string name;
    std::string group_name;
    std::string category_name;
    std::vector<domain::MaterialLine> base_materials;
    std::vector<domain::RequiredSkill> skills;
    std::vector<SkillNeed> skill_names;
    std::vector<OwnedBlueprint> owned_blueprints;   // best first
    int32_t me = 10;
    int32_t te = 20;
    std::vector<std::string> builders;             // best first
    std::vector<domain::CostedMaterial> materials;
    std::vector<int64_t> unpriced_materials;
    int64_t batch_units = 0;
    double material_cost = 0;
    double job_fee = 0;
    double haul_cost = 0;
    double courier_cost = 0;
    double sales_fees = 0;
    double revenue = 0;
    double sell_price = 0;
    double hub_daily_units = 0;
    double units_per_day = 0;
    double isk_per_day = 0;
    double build_seconds = 0;
    double own_ore_share = 0;
    bool all_own_ore = false;
    bool market_limited = false;
};

struct IndustryScan {
    std::vector<MakeIdea> ideas;   // best first
    std::vector<ScanPilot> pilots;
    std::vector<CourierContract> couriers;   // newest first
    std::vector<std::pair<int64_t, std::string>> research_structures;
    std::vector<std::string> notes;
    std::unordered_map<int64_t, double> cost_indices;
    std::unordered_map<int64_t, int64_t> home_stock;
    std::unordered_map<int64_t, std::string> names;
    std::unordered_map<int64_t, double> material_prices;
    domain::SkillIndex skill_index;
    ResearchTimes research_times;
    domain::TradeHub sell_hub;
    std::unordered_map<int64_t, std::unordered_map<int64_t, int64_t>> assets;   // root location -> type -> count
    std::unordered_map<int64_t, double> adjusted_prices;
    double scanned_at = 0;   // seconds since 1970
    double elapsed = 0;      // seconds
    int64_t build_station = 0;
    int64_t home_system = 0;
    int64_t materials_hub = 0;
    double cost_index = 0;
    double facility_tax = 0;
    double fee_rate = 0;
    domain::StructureFactors structure;
};

inline constexpr std::string_view kReadingPilotsText = "Reading your pilots…";
inline constexpr std::string_view kIndustryScanStoppedText = "The industry scan stopped unexpectedly.";
inline constexpr std::string_view kSpawnFailedText = "failed to spawn thread";

// What a reader copies out under the lock.
struct IndustryView {
    std::string status;
    std::string error;
    std::shared_ptr<const IndustryScan> last_scan;   // null until a scan succeeded
    bool running = false;
};
IndustryView industry_view();

// Replaces the progress line.
void set_industry_status_text(std::string_view text);

// Starts a scan on an owned thread unless one runs (then nothing changes and
// the result is success). A thread that can't start leaves no scan running and
// gives kSpawnFailedText, which the state's error shows too.
Status ensure_industry_worker();

// What the worker runs; the scan until then gives kNoIndustryScanText.
using IndustryScanWork = std::function<std::expected<IndustryScan, std::string>()>;
inline constexpr std::string_view kNoIndustryScanText = "The industry scan isn't available in this build yet.";
void set_industry_scan_work(IndustryScanWork work);

// Called after every successful scan, with the industry lock held: whatever it
// starts may take its own lock inside this one, never the other way round.
void set_invention_worker_hook(std::function<void()> start);

// Registers the worker with the `industry-scan` job, the new-pilot watch, the
// star-map follow-ups and the fee and hub forms.
void install_industry_worker();

// Tests: the state as at start-up.
void reset_industry_state_for_tests();
// Tests: the thread starter the worker uses (empty: the owned-thread one).
using IndustryThreadStarter = std::function<bool(std::function<void()>)>;
void set_industry_thread_starter_for_tests(IndustryThreadStarter start);

}  // namespace vantrel::app
