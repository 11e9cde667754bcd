// `vantrel pi-sync` and `vantrel pi-diagnose`: the planetary colony sync run
// once in the foreground with what it recorded for today, and the planetary
// plan printed one fact a line. cli calls the run_ functions.
#pragma once
#include "app/bin/console.hpp"
#include "app/planetary/pi_records.hpp"
#include "app/planetary/pi_report.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app::cli {

struct PiSyncSources {
    std::vector<std::string> sync_errors;        // as the sync gave them
    core::DbConn* universe = nullptr;
    core::DbConn* user = nullptr;
    std::string today;                           // YYYY-MM-DD, UTC
    std::map<int64_t, std::string> pilot_names;  // character id -> name
    std::function<Result<PiReport>()> scan;
    std::function<CheckState()> colonies;
};

// The report, or the text of a failed pi_daily read.
Result<std::string> pi_sync_report(const PiSyncSources& sources);
// Runs the sync, opens both databases and reports.
Result<std::string> pi_sync_check();

// The plan one fact a line; pi_diagnose scans the system given (else the
// saved PI systems) and fails with the scan's text.
std::string pi_diagnose_report(const PiReport& report);
Result<std::string> pi_diagnose(const std::optional<std::string>& system);

int run_pi_sync(Args args, Streams io);
int run_pi_diagnose(Args args, Streams io);

}  // namespace vantrel::app::cli
