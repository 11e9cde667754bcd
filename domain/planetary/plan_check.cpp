/*
 * Pairs each colony reading with at most one plan row on the same planet, chooses the row the
 * colony is judged against, and turns the differences into findings. That row can be one of the
 * planner's candidates instead of the paired row. The flags in row_taken link the two halves of
 * pi_plan_check: matching sets them for all readings first, and the rows still unset at the end
 * become free-slot records. Judging a colony against a candidate does not release the row it was
 * paired with.
 */
#include "domain/planetary/plan_check.hpp"

#include <set>

namespace vantrel::domain {

namespace {

using Matches = std::vector<std::optional<size_t>>;

bool makes(const ColonyReading& r, int64_t product) { return r.product && *r.product == product; }

// Four passes, each giving every unmatched reading the first unmatched row that
// passes its test, so a pilot's own row is taken before anyone else's.
Matches match_readings(std::span<const PlanRow> plan, std::span<const ColonyReading> readings,
                       std::vector<bool>& row_taken) {
    Matches match(readings.size());
    using Test = bool (*)(const ColonyReading&, const PlanRow&);
    const Test passes[] = {
        [](const ColonyReading& r, const PlanRow& p) { return r.pilot == p.pilot && makes(r, p.product); },
        [](const ColonyReading& r, const PlanRow& p) { return makes(r, p.product); },
        [](const ColonyReading& r, const PlanRow& p) { return r.pilot == p.pilot; },
        [](const ColonyReading&, const PlanRow&) { return true; },
    };
    // The passes form the outer loop so that a close match for a late reading beats a loose one
    // for an early reading. With one row for pilot B making Y, and readings A/X then B/Y on that
    // planet, the first pass gives the row to B and A stays unmatched.
    for (Test test : passes) {
        for (size_t i = 0; i < readings.size(); ++i) {
            if (match[i]) continue;
            for (size_t j = 0; j < plan.size(); ++j) {
                // The planet must agree in every pass, so the last test, which accepts anything,
                // still means any free row on this planet.
                if (row_taken[j] || plan[j].planet != readings[i].planet || !test(readings[i], plan[j])) continue;
                match[i] = j;
                row_taken[j] = true;
                break;
            }
        }
    }
    return match;
}

// Adds up repeated ids, so (5, 2) and (5, 1) count as 3 for id 5; an id not in the list counts 0.
uint32_t count_of(const CountList& list, int64_t id) {
    uint32_t sum = 0;
    for (const auto& [k, n] : list)
        if (k == id) sum += n;
    return sum;
}

void raw_resource_findings(const ColonyReading& r, const SchematicsById& schematics, const TypeIdSet& raw,
                           std::vector<CheckFinding>& out) {
    // A colony without extractors gets no extraction findings, even when its factories use raw
    // resources.
    if (r.extractors.empty()) return;
    // Sets report each resource at most once, in id order; the head counts play no part.
    std::set<int64_t> extracted, needed;
    for (const auto& [type, heads] : r.extractors) extracted.insert(type);
    for (const auto& [schematic, count] : r.factories) {
        auto it = schematics.find(schematic);
        if (it == schematics.end()) continue;
        for (const auto& [type, qty] : it->second.inputs)
            if (raw.contains(type)) needed.insert(type);
    }
    // With no known raw need, for instance when every schematic is missing from the table, each
    // extractor would otherwise be reported as surplus.
    if (needed.empty()) return;
    for (int64_t type : extracted)
        if (!needed.contains(type)) out.push_back({.kind = FindingKind::SurplusExtraction, .id = type});
    for (int64_t type : needed)
        if (!extracted.contains(type)) out.push_back({.kind = FindingKind::MissingExtraction, .id = type});
}

struct Reference {
    std::optional<PlanRow> row;
    std::optional<CheckFinding> better;
};

Reference choose_reference(const ColonyReading& r, const std::optional<size_t>& matched,
                           std::span<const PlanRow> plan, const CandidatesFn& candidates) {
    std::optional<PlanRow> matched_row;
    if (matched) matched_row = plan[*matched];
    // A factory planet keeps its planned row, and the candidates are not asked for.
    if (matched_row && matched_row->factory_planet) return {std::move(matched_row), std::nullopt};
    // Calling an empty std::function throws, so an unset one is read as no candidates.
    const std::vector<PlanCandidate> found = candidates ? candidates(r.pilot, r.planet) : std::vector<PlanCandidate>{};
    if (found.empty()) return {std::move(matched_row), std::nullopt};
    if (r.product) {
        for (const PlanCandidate& c : found) {
            if (c.row.product != *r.product) continue;
            Reference ref{c.row, std::nullopt};
            const PlanCandidate& best = found.front();
            // The list comes best first, so front() is the yardstick. With a best of 100 a day the
            // bar is 85: a product worth 80 is reported with a figure of 20, one worth 90 is not.
            if (best.value_a_day * kBetterProductShare > c.value_a_day)
                ref.better = CheckFinding{.kind = FindingKind::BetterProduct, .id = best.row.product,
                                          .figure = best.value_a_day - c.value_a_day};
            return ref;
        }
    }
    // Reached when the colony makes nothing or no candidate makes its product: the paired row
    // serves, and failing that the best candidate.
    if (matched_row) return {std::move(matched_row), std::nullopt};
    return {found.front().row, std::nullopt};
}

std::vector<CheckFinding> findings_for(const ColonyReading& r, const Reference& ref, const SchematicsById& schematics,
                                       const TypeIdSet& raw) {
    std::vector<CheckFinding> raw_findings;
    raw_resource_findings(r, schematics, raw, raw_findings);
    std::vector<CheckFinding> out;
    if (!ref.row) {
        out.push_back({.kind = FindingKind::NothingHere});
        out.insert(out.end(), raw_findings.begin(), raw_findings.end());
        return out;
    }
    const PlanRow& plan = *ref.row;
    // Factory, head and output figures are compared only when the products agree. Returning here
    // loses no BetterProduct finding, since choose_reference sets one only with a row of the
    // colony's own product.
    if (!makes(r, plan.product)) {
        if (r.product)
            out.push_back({.kind = FindingKind::OtherProduct, .id = *r.product, .planned_product = plan.product});
        else
            out.push_back({.kind = FindingKind::NothingMade, .planned_product = plan.product});
        out.insert(out.end(), raw_findings.begin(), raw_findings.end());
        return out;
    }
    out = std::move(raw_findings);
    for (const auto& [schematic, planned] : plan.factories) {
        const uint32_t present = count_of(r.factories, schematic);
        // Only shortfalls count; factories or heads beyond the plan raise nothing.
        if (present < planned)
            out.push_back(
                {.kind = FindingKind::FewerFactories, .id = schematic, .planned = planned, .present = present});
    }
    for (const auto& [resource, planned] : plan.extractors) {
        const uint32_t present = count_of(r.extractors, resource);
        if (present < planned)
            out.push_back({.kind = FindingKind::FewerHeads, .id = resource, .planned = planned, .present = present});
    }
    if (ref.better) out.push_back(*ref.better);
    // The test for a positive planned output also guards the division below. Against a plan of
    // 100, an output of 80 gives a figure of 0.8, while 95 passes.
    if (r.daily_output && plan.daily_output > 0 && *r.daily_output < kBelowPlanShare * plan.daily_output)
        out.push_back({.kind = FindingKind::BelowPlan, .figure = *r.daily_output / plan.daily_output});
    return out;
}

}  // namespace

std::vector<CheckRecord> pi_plan_check(std::span<const PlanRow> plan, std::span<const ColonyReading> readings,
                                       const CandidatesFn& candidates, const std::map<int64_t, uint32_t>& free_slots,
                                       const SchematicsById& schematics, const TypeIdSet& raw_resources) {
    std::vector<bool> row_taken(plan.size(), false);
    const Matches match = match_readings(plan, readings, row_taken);
    std::vector<CheckRecord> out;
    for (size_t i = 0; i < readings.size(); ++i) {
        const ColonyReading& r = readings[i];
        Reference ref = choose_reference(r, match[i], plan, candidates);
        std::vector<CheckFinding> findings = findings_for(r, ref, schematics, raw_resources);
        // A colony with nothing to report gets no record, which keeps the findings of every record
        // non-empty.
        if (findings.empty()) continue;
        out.push_back(CheckRecord{r, std::move(ref.row), r.pilot, r.planet, std::move(findings)});
    }
    // A copy to count down: a pilot with one free slot and two unmatched rows gets a record for
    // the first in plan order only.
    std::map<int64_t, uint32_t> slots = free_slots;
    for (size_t j = 0; j < plan.size(); ++j) {
        if (row_taken[j]) continue;
        auto it = slots.find(plan[j].pilot);
        if (it != slots.end()) {
            if (it->second == 0) continue;
            --it->second;
        }
        out.push_back(CheckRecord{std::nullopt, plan[j], plan[j].pilot, plan[j].planet,
                                  {CheckFinding{.kind = FindingKind::FreeSlot}}});
    }
    return out;
}

}  // namespace vantrel::domain
