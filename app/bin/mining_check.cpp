/*
 * Lists the recent mining ticks with a value for each, then the sessions they form, the week's
 * rate and the ore values used. The report reaches its data only through MiningCheckSources, which
 * mining_check fills with the user database and functions over the other stores. The type ids
 * found in the ticks decide which values and names are asked for, and the same unit values serve
 * the tick lines and the sessions. The week's figures come from a separate load of the mining
 * history, not from the ticks listed.
 */
#include "app/bin/mining_check.hpp"

#include "app/bin/finance_commands.hpp"
#include "app/market/trader_fees.hpp"
#include "app/mining/mining_history.hpp"
#include "app/mining/ore_values.hpp"
#include "app/readmodel/market_search.hpp"
#include "core/db/db.hpp"
#include "core/storage/character_store.hpp"
#include "domain/mining/mining_sessions.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <set>
#include <vector>

namespace vantrel::app::cli {

namespace {

// The column order must match the col_ indexes in recent_ticks.
constexpr std::string_view kTicksSql =
    "SELECT ts, character_id, type_id, quantity, span FROM mining_ticks WHERE ts >= ?1 ORDER BY ts";
constexpr double kSecondsADay = 86400;

// Gives what could be read: a statement that can't be prepared leaves the list empty, and a failed
// step ends it with the rows read so far.
std::vector<domain::MiningTick> recent_ticks(core::DbConn& db, double since) {
    std::vector<domain::MiningTick> out;
    auto st = db.prepare(kTicksSql);
    if (!st) return out;
    st->bind(1, since);
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        out.push_back({st->col_double(0), st->col_int(1), st->col_int(2), st->col_int(3), st->col_double(4)});
    }
    return out;
}

std::string utc_date(double ts) {
    // Floored before the cast, which alone would cut toward zero and put a fractional time before
    // 1970 up to a second late.
    const auto whole = std::chrono::seconds(static_cast<int64_t>(std::floor(ts)));
    return domain::today_utc_date(std::chrono::system_clock::time_point(whole));
}

}  // namespace

std::string ore_basis_word(const domain::OreBasis& basis) {
    switch (basis.kind) {
    case domain::OreBasisKind::Raw:
        return "Raw";
    case domain::OreBasisKind::Compressed:
        return "Compress";
    case domain::OreBasisKind::Reprocessed:
        // The yield is a fraction: 0.876 prints as 87.6%.
        return fmt::format("Reprocess ({:.1f}% yield)", basis.yield * 100);
    case domain::OreBasisKind::Average:
        return "Average";
    }
    return {};
}

std::string mining_check_report(const MiningCheckSources& sources) {
    std::string out = fmt::format("now {:.0f}\n", sources.now);
    const auto ticks = recent_ticks(*sources.user, sources.now - domain::kMiningWindowSeconds);
    // The set drops repeated types and sorts the ids, so each type is asked for once and the ORE
    // lines come out in id order.
    const std::set<int64_t> distinct = [&] {
        std::set<int64_t> ids;
        for (const auto& t : ticks) ids.insert(t.type_id);
        return ids;
    }();
    const std::vector<int64_t> types(distinct.begin(), distinct.end());
    // With no ticks neither source function is called.
    const auto values = types.empty() ? std::unordered_map<int64_t, domain::OreValue>{} : sources.ore_values(types);
    const auto names = types.empty() ? std::unordered_map<int64_t, std::string>{} : sources.type_names(types);
    auto name_of = [&](int64_t id) {
        auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    };
    domain::UnitValues unit_values;
    for (const auto& [id, v] : values) unit_values[id] = v.value;

    for (const auto& t : ticks) {
        auto v = unit_values.find(t.type_id);
        // A type without a value counts as 0 here, so its ticks are still listed.
        const double unit = v == unit_values.end() ? 0 : v->second;
        // Seconds since midnight UTC, which the line below turns into hours and minutes: 45296
        // prints as 12:34.
        const auto of_day = static_cast<int64_t>(std::floor(std::fmod(t.ts, kSecondsADay)));
        out += fmt::format("{} {:02}:{:02} pilot {} span {:>6.0f}s {:>8} {:<28} @ {:>10.2f} = {:>12.0f}\n",
                           utc_date(t.ts), of_day / 3600, of_day % 3600 / 60, pilot_digits(t.character_id), t.span,
                           t.quantity, name_of(t.type_id), unit, static_cast<double>(t.quantity) * unit);
    }
    for (const auto& s : domain::mining_sessions(ticks, unit_values, domain::kMiningGapSeconds)) {
        const double hours = s.rate_seconds / 3600;
        // The rate uses the measured seconds, not the span from first to last reading: 1800 s
        // worth 5,000,000 ISK is 0.5 h and 10,000,000 ISK/h. No measured time gives 0 instead of a
        // division by zero.
        const double rate = s.rate_seconds > 0 ? s.rate_value / hours : 0;
        out += fmt::format(
            "SESSION {} {:.1f} h first to last reading, {:.0f} ISK; measured {:.2f} h, {:.0f} ISK, {:.0f} ISK/h\n",
            utc_date(s.start), (s.end - s.start) / 3600, s.value, hours, s.rate_value, rate);
    }
    // When the week can't be read its line is left out and the report goes on.
    if (auto week = sources.week()) {
        const auto [value, hours] = *week;
        out += fmt::format("WEEK {:.0f} ISK over {:.2f} h = {:.0f} ISK/h\n", value, hours,
                           hours > 0 ? value / hours : 0);
    }
    for (int64_t id : types) {
        auto v = values.find(id);
        // A type without a value gets no ORE line, though its ticks above show a unit value of 0.
        if (v == values.end()) continue;
        out += fmt::format("ORE {:<28} {:>10.2f} {} {}\n", name_of(id), v->second.value,
                           ore_basis_word(v->second.basis), v->second.basis.pilot);
    }
    return out;
}

Result<std::string> mining_check() {
    auto user = core::open_db(core::db_path());
    if (!user) return std::unexpected(Error{std::string(kCouldntOpenDatabase)});
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // `user` points into the local database result, which must stay alive until the report is
    // made.
    MiningCheckSources sources{
        .user = &*user,
        .now = now,
        .ore_values = [](std::span<const int64_t> ids) {
            return reprocess_yield(ids, trader_fees(core::db_path()).second);
        },
        .type_names = [](std::span<const int64_t> ids) { return market_type_names_fill(ids); },
        .week = [now]() -> std::optional<std::pair<double, double>> {
            // If the characters can't be loaded the list stays empty and the history is still
            // asked for; only a failed history load gives no week. `now` is captured by value, so
            // the week and the ticks are measured from the same moment.
            std::vector<core::Character> characters;
            if (auto store = core::load_characters()) characters = core::list_characters(*store);
            auto loaded = mining_history_load(core::db_path(), characters, now);
            if (!loaded) return std::nullopt;
            return std::pair{loaded->history.rate_value, loaded->history.rate_hours};
        },
    };
    return mining_check_report(sources);
}

int run_mining_check(Args, Streams io) { return print_report(io, mining_check()); }

}  // namespace vantrel::app::cli
