/*
 * Fills a PiReport with a full plan: it lays out and prices single-planet colonies, works out
 * factory chains, and gives each pilot whichever earns more. pi_plan_report runs the steps of
 * Planner in a fixed order, each step reading what earlier ones left in the report or in Planner's
 * fields. Systems, planets, pilots and factory plans refer to each other by vector index, so those
 * lists may grow but not be reordered. Reads from the market and the settings go through
 * PlanningServices, and the planner copes with any of its callbacks being unset. The free
 * functions behind Planner value planets from a report's stored rows, and the planner itself calls
 * them too.
 */
#include "app/planetary/pi_planning.hpp"

#include "app/market/sell_speed_reader.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "app/market/trader_fees.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/readmodel/prices.hpp"
#include "core/db/db.hpp"
#include "domain/planetary/colony_template.hpp"
#include "domain/planetary/customs_tax.hpp"
#include "domain/planetary/pi_chain.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace vantrel::app {

namespace {

using domain::ChainValue;
using domain::FactoryInputs;
using domain::FactoryPlan;
using domain::SinglePlanetRows;

// Every planned chain ships the P2 it makes at the rate its layout allows.
std::vector<uint32_t> heads_of(const domain::ColonyLayout& layout) {
    // One count per extractor in layout order; template labels and the chains' feeder rows both
    // use it.
    std::vector<uint32_t> heads;
    for (const domain::ExtractorSlot& e : layout.extractors) heads.push_back(e.heads);
    return heads;
}

// Reduces a layout to ids and counts, which is all the template writer takes. Ids turn unsigned on
// the way.
domain::ColonyTemplatePlan template_plan(const domain::ColonyLayout& layout) {
    domain::ColonyTemplatePlan plan;
    for (const domain::ExtractorSlot& e : layout.extractors)
        plan.extractors.push_back({static_cast<uint64_t>(e.type_id), e.heads});
    for (const domain::FactorySlot& f : layout.factories)
        plan.factories.push_back({static_cast<uint64_t>(f.schematic_id), f.count});
    return plan;
}

// The whole static model the planner and the valuations share.
struct Model {
    // These tables build on each other and are filled once by build_model; after that the planner
    // just reads them.
    domain::SchematicIndex index;
    domain::TierByType tiers;
    domain::TierBySchematic schematic_tiers;
    domain::SchematicsById by_id;
    std::map<std::string, domain::TypeIdSet, std::less<>> resources;
    domain::NamesById names;
};

// The order matters: commodity tiers are derived from the index by output, and the schematics'
// tiers from the commodity tiers.
Model build_model(const PlanningStatic& st) {
    Model m;
    m.index = domain::schematics_by_output(st.schematics);
    m.tiers = domain::commodity_tiers(domain::raw_resource_ids(st.ids_by_name), m.index);
    m.schematic_tiers = domain::schematic_output_tiers(st.schematics, m.tiers);
    m.by_id = domain::schematics_by_id(st.schematics);
    m.resources = domain::planet_type_resource_ids(st.ids_by_name);
    // Turns the name table round. Where two names share an id, emplace keeps the one met first.
    for (const auto& [name, id] : st.ids_by_name) m.names.emplace(id, name);
    return m;
}

// An id without a tier counts as 0, the same as a raw resource, so tests for a minimum tier drop
// unknown ids as well.
uint8_t tier_of(const Model& m, int64_t id) {
    const auto t = m.tiers.find(id);
    return t == m.tiers.end() ? 0 : t->second;
}

// What a pilot pays at a planet's office: the office rate plus the high-sec term.
double pilot_rate(double office_rate, double security, int64_t customs_level) {
    return domain::customs_tax_rate(office_rate, security, static_cast<int32_t>(customs_level));
}

// Working state of one planning run. It is filled as an aggregate, with the members up to hub
// given in order, so a new member placed among them would shift the initialiser in pi_plan_report.
// It holds references, so the report, settings, database and services must outlive it.
struct Planner {
    PiReport& report;
    const PiSettings& settings;
    core::DbConn& db;
    const PlanningStatic& st;
    const PlanningServices& services;
    Model model;
    domain::TradeHub hub;   // read once, so prices and routes are of one hub

    // The distinct per-head yields and command-centre levels to plan for. Layouts exist for these
    // values alone, so a yield missing here has no rows later.
    std::vector<int64_t> yields;
    std::vector<uint32_t> levels;
    // Another name for the report's own table: what is pushed here is at once in the report, where
    // haul_cost_for_planet reads it.
    SinglePlanetRows<SinglePlanetRow>& rows = report.single_planet_rows;
    HubPrices prices;
    domain::SellSpeeds speeds;
    std::unordered_map<int64_t, PriceRecord> records;
    std::unordered_map<int64_t, double> input_volumes;
    domain::PriceByType surplus_prices;
    // Runs in step with report.systems and report.system_yields; one index serves all three.
    std::vector<domain::ChainSystem> chain_systems;
    // Runs in step with report.planets, so a planet index from a planned colony can be used here
    // directly.
    std::vector<domain::RecordedPlanet> recorded;
    // Sized to all systems before it is filled. Systems that get no factory plan keep an empty
    // entry, which isn't read.
    std::vector<FactoryInputs> system_inputs;   // by system index, for factory systems
    std::map<size_t, size_t> factory_plan_of_system;
    domain::ReferencePilot reference;
    int64_t customs_level = 0;
    // How often each planet has been picked for a chain, shared by all pilots of the run so that
    // later picks can avoid busy planets.
    std::map<size_t, int64_t> use_counts;
    using LayoutKey = std::tuple<std::string, int64_t, int64_t, int64_t>;   // type, product, level, yield
    // Mutable because the const margin functions fill it. A stored nullopt records that no layout
    // exists for the key, so the search isn't repeated.
    mutable std::map<LayoutKey, std::optional<double>> layout_rates;

    void progress(std::string_view text) const {
        if (services.progress) services.progress(std::string(text));
    }

    // Gathers the price tables for the chain functions. It has to be called after read_prices, and
    // the volume callback holds this, so the result mustn't outlive the planner.
    domain::ChainPricing pricing() const {
        return domain::ChainPricing{
            .sell_speeds = speeds,
            .sell_prices = prices,
            .names = model.names,
            .tiers = model.tiers,
            .volume_of = [this](int64_t id) { return type_volume(db, id); },
            .input_volumes = input_volumes,
            .surplus_prices = surplus_prices,
            .fee_rate = report.fee_rate,
        };
    }

    // Collects every yield a system may be valued at: the three from the general settings, each
    // system's own setting converted for the visit interval, and the measured ones.
    void choose_yields() {
        const auto three = domain::extractor_cycle_yields(settings.per_head, settings.per_head_low,
                                                          settings.per_head_null, settings.visit_days);
        std::vector<int64_t> all(three.begin(), three.end());
        for (const auto& [name, term] : settings.system_terms)
            if (term.per_head) all.push_back(domain::per_head_for_programme(*term.per_head, settings.visit_days));
        for (const auto& [system, y] : report.measured_yields) {
            const int64_t rounded = domain::round_i64(y.units_per_head);
            // A measured yield that rounds to 0 or less is left out, since it would describe an
            // extractor without output.
            if (rounded > 0) all.push_back(rounded);
        }
        // Repeats must go: each yield is planned separately, and a double would put the same row
        // twice under one key.
        yields = domain::sorted_unique(std::move(all));
        std::set<uint32_t> lv;
        for (const PiPilot& p : report.pilots)
            if (p.command_center_level != 0) lv.insert(static_cast<uint32_t>(p.command_center_level));
        // The report's own level is planned as well, for the tables that aren't tied to a pilot.
        // It is raised to at least 0 because a negative number cast to unsigned would become huge.
        lv.insert(static_cast<uint32_t>(std::max<int64_t>(report.command_center_level, 0)));
        levels.assign(lv.begin(), lv.end());
    }

    // A layout waiting for its price, with the key its row will be filed under.
    struct Planned {
        domain::SinglePlanetKey key;
        int64_t product = 0;
        domain::ColonyLayout layout;
    };

    // Tries each planet type, product, level and yield. One product with two levels and three
    // yields gives up to 6 layouts; a combination without a layout is skipped. The products that
    // worked are added to to_price.
    std::vector<Planned> plan_single_planets(std::set<int64_t>& to_price) const {
        std::vector<Planned> out;
        for (const domain::PlanetResources& pr : domain::kPlanetResourceTable) {
            const std::string type(pr.planet_type);
            const auto res = model.resources.find(type);
            if (res == model.resources.end() || res->second.empty()) continue;
            const std::vector<int64_t> raw(res->second.begin(), res->second.end());
            for (int64_t product : domain::planet_type_makeable(type, raw, model.index)) {
                // Products of tier 0 and 1 aren't planned as colonies, nor are ids of unknown
                // tier.
                if (tier_of(model, product) < 2) continue;
                for (uint32_t level : levels) {
                    for (int64_t y : yields) {
                        auto layout = domain::single_planet_plan(type, raw, product, model.index, model.schematic_tiers,
                                                                 level, static_cast<double>(y));
                        if (!layout) continue;
                        out.push_back(Planned{{y, level, type}, product, std::move(*layout)});
                        // Noted only after a layout was found, so products that no planned level
                        // can make don't ask for a price on their own account.
                        to_price.insert(product);
                    }
                }
            }
        }
        return out;
    }

    // Does the market reading in one pass: order prices for all ids, sell speeds for products,
    // then the fees. The results go partly into Planner's fields for the valuations and partly
    // into the report for display.
    void read_prices(const std::set<int64_t>& products) {
        progress(kPiReadingPricesText);
        std::set<int64_t> wanted = products;
        // Factory chains may buy or sell goods of any tier from 1 up, so with a factory system set
        // the whole range is priced and not just the products with a layout.
        if (!settings.factory_systems.empty())
            for (const auto& [id, tier] : model.tiers)
                if (tier >= 1) wanted.insert(id);
        // Taken before raw resources and command centres join the list below: those need an order
        // price but no sell speed.
        const std::vector<int64_t> speed_types(wanted.begin(), wanted.end());
        std::set<int64_t> fetched = wanted;
        const domain::TypeIdSet raw = domain::raw_resource_ids(st.ids_by_name);
        fetched.insert(raw.begin(), raw.end());
        // Keyed by the planet type's word so that the price can be stored under that word further
        // down.
        std::map<std::string, int64_t> centers;
        for (const domain::PlanetType& t : domain::kPlanetTypes) {
            if (auto c = domain::command_center_of_planet_type(t.name, st.ids_by_name)) {
                centers.emplace(std::string(t.name), c->first);
                fetched.insert(c->first);
            }
        }
        // Set here because record_systems puts the hub's name into its warning about missing
        // routes.
        report.hub_name = std::string(hub.name);
        const std::vector<int64_t> all(fetched.begin(), fetched.end());
        // Without a price service the table stays empty, and the lookups below simply find
        // nothing.
        if (services.prices && !all.empty()) prices = services.prices(hub.station_id, all);
        if (services.sell_speeds && !speed_types.empty()) {
            speeds = services.sell_speeds(speed_types, services.progress);
        }
        const auto [broker, tax] = services.fees ? services.fees() : std::pair{0.0, 0.0};
        // From percentages to a fraction: 3 and 5 become 0.08, the form the valuations multiply
        // with.
        report.fee_rate = (broker + tax) / 100;
        // In these records other_price carries the daily volume and price the average sale price;
        // value_product_line reads them through the lookups.
        for (const auto& [id, s] : speeds) records[id] = PriceRecord{.other_price = s.daily_volume, .price = s.vwap};
        for (int64_t id : raw)
            if (auto p = prices.find(id); p != prices.end()) report.raw_prices[id] = p->second;
        for (const auto& [word, id] : centers)
            if (auto p = prices.find(id); p != prices.end()) report.command_center_prices[word] = p->second;
        if (!settings.factory_systems.empty()) {
            std::vector<int64_t> p2;
            for (int64_t id : speed_types) {
                // A product without a usable price gets no entry, so a missing key means unpriced
                // and not worth 0.
                if (auto price = domain::chain_unit_price(id, speeds, prices)) {
                    surplus_prices[id] = *price;
                    report.product_prices[id] = *price;
                }
                // Stands outside the price test, so volumes are also read for tier 2 goods that
                // have no price.
                if (tier_of(model, id) == 2) p2.push_back(id);
            }
            for (const auto& [id, v] : read_volumes(db, p2)) input_volumes[id] = v;
        }
    }

    // Turns layouts into priced rows. The layouts are moved out of planned, so the list is spent
    // afterwards.
    void value_single_planets(std::vector<Planned>& planned) {
        const ProductLookups lookups{records, prices, model.names, model.tiers, report.fee_rate};
        // Each product is read once (its volume comes from the static data); a
        // plan's line is that line at the plan's own rate.
        std::map<int64_t, std::optional<ProductLine<NoFigures>>> per_product;
        for (Planned& p : planned) {
            auto known = per_product.find(p.product);
            // The rate is per hour, so 1.0 / 24 stands for one unit a day. The line serves as a
            // template whose rate is replaced for each layout.
            if (known == per_product.end())
                known = per_product.emplace(p.product, value_product_line(db, p.product, 1.0 / 24, lookups)).first;
            // A product that couldn't be valued is remembered as empty, and all its layouts are
            // dropped.
            if (!known->second) continue;
            const ProductLine<NoFigures>& unit = *known->second;
            SinglePlanetRow line{unit.name,
                                 SinglePlanetFigures{std::move(p.layout), p.key.planet_type, p.key.units_per_head},
                                 unit.type_id, 0, 0, unit.volume, unit.price, unit.tier, unit.other_price};
            // The rate is read from the new line because the layout has already been moved out of
            // p.
            set_line_rate(line, line.figures.layout.rate, report.fee_rate);
            // All products for one yield, level and planet type gather under a single key, as the
            // planet tables look them up.
            rows[p.key].push_back(std::move(line));
        }
    }

    // Adds each chosen system and its planets to the report in the order given, which fixes their
    // indexes for the rest of the run. The ids must exist in the static systems, since at() throws
    // otherwise.
    void record_systems(const std::vector<int64_t>& chosen) {
        const auto jumps = services.route_jumps ? services.route_jumps(hub.system_id)
                                                : std::unordered_map<int64_t, RouteJumps>{};
        for (int64_t id : chosen) {
            const PlanetSystem& sys = st.systems.at(id);
            SystemYield y{.row = system_rate_row(settings, SystemCounts{}, report.measured_yields, id, sys.name,
                                                 sys.security)};
            // All jumps count alike: 7 in high-sec and 3 outside make 10. Without a route the
            // system is still listed with its planets, but jumps stays unset and a warning is
            // added.
            if (auto j = jumps.find(id); j != jumps.end())
                y.jumps = j->second.highsec_jumps + j->second.outside_jumps;
            else
                report.scan_warnings.push_back(pi_no_route_note(report.hub_name, sys.name));
            // Taken before the push, so it is the position the new system is about to get; its
            // planets are tagged with it.
            const size_t index = report.system_yields.size();
            // Reads y, so it has to come before the next line moves y into the report.
            chain_systems.push_back({y.has_route(), sys.security, y.row.rate});
            report.system_yields.push_back(std::move(y));
            report.systems.push_back(PiSystem{sys.name, sys.security});
            for (const PlanetEntry& pe : sys.planets) {
                PiPlanet planet{.name = domain::planet_name_roman(sys.name, pe.celestial_index),
                                .planet_type = pe.planet_type,
                                .planet_id = pe.planet_id,
                                .system_index = index};
                if (auto own = settings.planet_tax.find(pe.planet_id); own != settings.planet_tax.end())
                    planet.own_tax = own->second;
                // A tax set for the planet itself wins; otherwise the system's rate applies. A
                // system rate of 0.10 and an own tax of 0.05 give 0.05.
                planet.tax_rate = planet.own_tax.value_or(report.system_yields[index].row.tax);
                // Copies the fields before planet is moved into the report below.
                recorded.push_back({planet.planet_id, planet.planet_type, index, planet.tax_rate});
                report.planets.push_back(std::move(planet));
            }
        }
    }

    // Sorts what pilots own by place and names their colonies. It needs report.planets, so it runs
    // after record_systems.
    void place_assets(const std::set<int64_t>& chosen) {
        std::map<int64_t, std::string> planet_names;
        for (const PiPlanet& p : report.planets) planet_names.emplace(p.planet_id, p.name);
        for (PiPilot& pilot : report.pilots) {
            for (const auto& [system, goods] : pilot.assets_by_system) {
                // Key 0 stands for goods in space and -1 for goods whose place isn't known. Other
                // systems count only when they were chosen, and their goods are summed by name.
                if (system == 0) pilot.assets_in_space = goods;
                else if (system == -1) pilot.assets_unplaced = goods;
                else if (chosen.contains(system))
                    for (const auto& [name, n] : goods) pilot.assets_here[name] += n;
            }
            // A colony on a planet outside the chosen systems keeps the name it came with.
            for (PilotColony& c : pilot.colonies)
                if (auto n = planet_names.find(c.planet_id); n != planet_names.end()) c.planet_name = n->second;
            // The level as text is the key under which chain_tables files the plan candidates, so
            // pilots of equal level share one list.
            pilot.key = std::to_string(pilot.command_center_level);
        }
    }

    // Builds the row tables for display: by system and planet type, by planet, and by pilot level
    // and planet. All three use the report's common customs level, not each pilot's own.
    void chain_tables() {
        std::set<std::pair<size_t, std::string>> seen;
        const auto top = static_cast<uint32_t>(std::max<int64_t>(report.command_center_level, 0));
        for (const domain::RecordedPlanet& p : recorded) {
            // One planet of each type in a system is enough here, because this table uses the
            // system's tax. Planets with a tax of their own differ only in the table by planet.
            if (!seen.insert({p.system_index, p.planet_type}).second) continue;
            report.chains_by_type[{p.system_index, p.planet_type}] =
                domain::planet_chain_rows(rows, chain_systems[p.system_index],
                                          report.system_yields[p.system_index].row.tax, top, p.planet_type,
                                          static_cast<int32_t>(customs_level));
        }
        report.chains_by_planet = domain::chain_rows_by_planet<SinglePlanetRow>(
            recorded, chain_systems, rows, top, static_cast<int32_t>(customs_level));
        // Level 0 is left out, so pilots without a level get no candidate lists. The set makes
        // each level come up once.
        std::set<uint32_t> pilot_levels;
        for (const PiPilot& p : report.pilots)
            if (p.command_center_level != 0) pilot_levels.insert(static_cast<uint32_t>(p.command_center_level));
        for (auto& [key, list] : domain::chain_rows_by_level_planet<SinglePlanetRow>(
                 pilot_levels, recorded, chain_systems, rows, static_cast<int32_t>(customs_level)))
            report.plan_candidates[{std::to_string(key.first), key.second}] = std::move(list);
    }

    // Describes one system to the factory planner: the shared tables, and how many planets of each
    // type it has. Three barren planets and one lava planet give the pairs barren 3 and lava 1.
    FactoryInputs inputs_for_system(size_t system_index) const {
        FactoryInputs in{.index = model.index, .tiers = model.tiers, .schematic_tiers = model.schematic_tiers};
        for (const auto& [word, ids] : model.resources) in.resources_by_planet_type.emplace(word, ids);
        std::map<std::string, uint32_t> counts;
        for (const PiPlanet& p : report.planets)
            if (p.system_index == system_index) ++counts[p.planet_type];
        for (const auto& [word, n] : counts) in.planet_type_list.emplace_back(word, n);
        return in;
    }

    double system_office_rate(size_t system_index) const { return report.system_yields[system_index].row.tax; }
    double system_security(size_t system_index) const { return report.systems[system_index].security; }

    // Works out, for each factory system with a route, what can be made there and what each
    // product would earn a reference pilot. The report gets the full list; choose_for_pilots later
    // plans again with each pilot's own skills.
    void plan_factory_systems() {
        std::vector<domain::PilotSkills> skills;
        for (const PiPilot& p : report.pilots)
            skills.push_back({p.command_center_level, p.colony_limit, p.customs_level});
        reference = domain::reference_pilot(skills);
        const domain::ChainPricing price_ctx = pricing();
        // Sized once up front. The loop holds a reference into this vector, and growing it
        // meanwhile would leave that reference dangling.
        system_inputs.resize(report.system_yields.size());
        for (size_t i = 0; i < report.system_yields.size(); ++i) {
            const std::string lowered = lower_name(report.systems[i].name);
            if (!is_factory_system(settings, lowered) || !report.system_yields[i].has_route()) continue;
            progress(pi_planning_factories_text(report.systems[i].name));
            system_inputs[i] = inputs_for_system(i);
            const FactoryInputs& in = system_inputs[i];
            FactorySystemPlan plan{.system_index = i, .lowered_name = lowered};
            for (const auto& [id, tier] : model.tiers) {
                // Factory chains end in P3 and P4; anything lower is made on the feeding planets.
                if (tier < 3) continue;
                // Each product lands in exactly one of two lists: blocked ones with the reason and
                // the missing inputs, the rest as makeable.
                if (auto blocker = domain::factory_chain_blocker(id, in)) {
                    plan.unmakeable.push_back({id, pi_type_name(model.names, id), tier,
                                               domain::chain_blocker_reason(*blocker, model.names),
                                               blocker->missing_inputs});
                } else {
                    plan.makeable.push_back(id);
                }
            }
            domain::sort_unmakeable(plan.unmakeable);
            // A negative office rate counts as 0, and the reference pilot's surcharge is added in
            // high-sec alone: 0.05 with a surcharge of 0.02 gives 0.07 there and 0.05 elsewhere.
            const double office = std::max(system_office_rate(i), 0.0);
            const double rate = office + (domain::security_class(system_security(i)) == domain::SecurityClass::High
                                              ? reference.high_sec_surcharge()
                                              : 0.0);
            plan.options = domain::valued_factory_plans(
                plan.makeable,
                {in, reference.colonies, reference.level, static_cast<double>(report.system_yields[i].row.rate)},
                price_ctx, rate);
            // Best net first; products that earn the same keep the order the valuation gave them.
            std::ranges::stable_sort(plan.options,
                                     [](const ChainValue& a, const ChainValue& b) { return a.net() > b.net(); });
            plan.caption = domain::factory_caption(reference);
            if (auto chosen = settings.factory_product.find(lowered); chosen != settings.factory_product.end()) {
                plan.chosen_product = chosen->second;
                plan.chosen_name = pi_type_name(model.names, chosen->second);
                // A chosen product may be one that can't be made here. The flag records that, and
                // choose_for_pilots then tries all makeable products.
                plan.chosen_makeable = std::ranges::find(plan.makeable, chosen->second) != plan.makeable.end();
            }
            factory_plan_of_system[i] = report.factory_system_plans.size();
            report.factory_system_plans.push_back(std::move(plan));
        }
    }

    // The net of a pilot's best row on each planet, nothing where it has none.
    std::vector<std::optional<double>> planet_nets(size_t pilot_index) const {
        // Has one entry per planet in report order, so the index still names the planet. The front
        // row is the best one for this pilot's level and customs skill.
        std::vector<std::optional<double>> out;
        for (size_t i = 0; i < report.planets.size(); ++i) {
            const auto list = haul_cost_for_planet(report, i, pilot_index);
            out.push_back(list.empty() ? std::nullopt : std::optional(domain::chain_row_net(list.front())));
        }
        return out;
    }

    // Returns indexes into report.pilots and leaves out those at level 0, so a position in this
    // list isn't a pilot index.
    std::vector<size_t> planning_pilots() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < report.pilots.size(); ++i)
            if (report.pilots[i].command_center_level != 0) out.push_back(i);
        return out;
    }

    // Per pilot position, the planets picked for single-planet chains.
    std::vector<std::pair<size_t, size_t>> assign(std::span<const size_t> pilots, std::span<const uint32_t> wants,
                                                  const std::map<size_t, std::set<size_t>>& own_factory) const {
        // The values and the wants are both ordered by position in pilots. The picks come back by
        // position too and are translated: with pilots {0, 2}, position 1 becomes pilot 2.
        const auto values = pilot_planet_values(pilots, report, settings, own_factory);
        auto picks = domain::assign_colonies(wants, values);
        for (auto& [pos, planet] : picks) pos = pilots[pos];
        return picks;
    }

    // Sums the best count nets and passes over planets without a row. Nets of 5, none, 9 and 2
    // with a count of 2 give 14; if there are fewer planets than slots, all are added.
    double top_values(const std::vector<std::optional<double>>& nets, int64_t count) const {
        if (count <= 0) return 0;
        std::vector<double> v;
        for (const auto& n : nets)
            if (n) v.push_back(*n);
        std::ranges::sort(v, std::greater<>());
        double sum = 0;
        for (size_t i = 0; i < v.size() && static_cast<int64_t>(i) < count; ++i) sum += v[i];
        return sum;
    }

    // Decides for each pilot between single-planet colonies alone and a factory chain with the
    // remaining slots on single planets. A chain that wins goes into planned_chains; the
    // comparison is recorded in pilot_choices whichever side wins.
    void choose_for_pilots() {
        const std::vector<size_t> pilots = planning_pilots();
        std::vector<double> single_total(report.pilots.size(), 0);
        // The single-planet totals are only needed for the comparison, so without factory plans
        // this assignment is skipped.
        if (!report.factory_system_plans.empty()) {
            std::vector<uint32_t> wants;
            // The limit is raised to at least 0 before the cast, as a negative one would wrap to a
            // huge number of colonies.
            for (size_t i : pilots) wants.push_back(static_cast<uint32_t>(std::max<int64_t>(report.pilots[i].colony_limit, 0)));
            const auto values = pilot_planet_values(pilots, report, settings);
            for (const auto& [pos, planet] : domain::assign_colonies(wants, values))
                single_total[pilots[pos]] += values[pos][planet];
        }
        const domain::ChainPricing price_ctx = pricing();
        for (size_t pi : pilots) {
            const PiPilot& pilot = report.pilots[pi];
            // A chain takes at least a factory planet and one feeding planet, so a pilot with
            // fewer than two colonies can't run one and gets no choice entry.
            if (report.factory_system_plans.empty() || pilot.colony_limit < 2) continue;
            // The best chain so far, with the factory plan it belongs to and the pilot's customs
            // rate in that system.
            struct Kept {
                ChainValue value;
                size_t plan_index = 0;
                double rate = 0;
            };
            std::optional<Kept> kept;
            for (size_t fp = 0; fp < report.factory_system_plans.size(); ++fp) {
                const FactorySystemPlan& plan = report.factory_system_plans[fp];
                const size_t si = plan.system_index;
                const double rate = pilot_rate(system_office_rate(si), system_security(si), pilot.customs_level);
                // A makeable product from the settings is the single candidate; otherwise every
                // makeable one competes.
                std::vector<int64_t> candidates =
                    plan.chosen_makeable ? std::vector<int64_t>{*plan.chosen_product} : plan.makeable;
                for (int64_t product : candidates) {
                    auto fplan = domain::plan_pi_factory(product, system_inputs[si],
                                                         static_cast<uint32_t>(pilot.colony_limit),
                                                         static_cast<uint32_t>(pilot.command_center_level),
                                                         static_cast<double>(report.system_yields[si].row.rate));
                    if (!fplan) continue;
                    // No planets are picked yet, so the feeders' own tax rates are left empty.
                    // place_chain values the winner again with real ones.
                    auto value = domain::value_factory_chain(price_ctx, *fplan, {}, rate);
                    // Written as a negated comparison so that a net that isn't a number is refused
                    // along with zero and losses.
                    if (!value || !(value->net() > 0)) continue;
                    // A strict comparison, so between equal nets the chain found first stays.
                    if (!kept || value->net() > kept->value.net()) kept = Kept{std::move(*value), fp, rate};
                }
            }
            const auto nets = planet_nets(pi);
            // The value of the slots the chain leaves free. A limit of 6 and three feeders leave 6
            // - 3 - 1 = 2, so the pilot's two best planets are added.
            auto free_values = [&](const ChainValue& v) {
                return top_values(nets, pilot.colony_limit - static_cast<int64_t>(v.plan.feeders.size()) - 1);
            };
            PilotChoice choice{.pilot_index = pi, .single_total = single_total[pi]};
            if (kept) {
                choice.product_name = kept->value.name;
                choice.factory_total = kept->value.net() + free_values(kept->value);
            }
            // Tested before placing, because placing raises the use counts that steer later
            // pilots. A chain already behind on the estimate doesn't disturb them.
            if (kept && choice.factory_total > choice.single_total) {
                if (auto chain = place_chain(pi, *kept, price_ctx)) {
                    // The estimate is replaced by the figure with the picked planets' taxes, which
                    // can turn the result, so the final test comes after it. If no place is found
                    // the estimate stays and no chain is planned.
                    choice.factory_total = chain->value.net() + free_values(chain->value);
                    if (domain::factory_chain_wins(choice.factory_total, choice.single_total))
                        report.planned_chains.push_back(std::move(*chain));
                }
            }
            report.pilot_choices.push_back(std::move(choice));
        }
    }

    // A template because the Kept struct is local to choose_for_pilots and its name can't be
    // written here.
    template <class K>
    std::optional<PlannedChain> place_chain(size_t pi, const K& kept, const domain::ChainPricing& price_ctx) {
        const PiPilot& pilot = report.pilots[pi];
        const FactorySystemPlan& fsp = report.factory_system_plans[kept.plan_index];
        const size_t si = fsp.system_index;
        const FactoryPlan& plan = kept.value.plan;
        // Planets already taken within this chain. It starts empty on each call, unlike
        // use_counts, which carries over from pilot to pilot.
        std::set<size_t> used;
        // Picks count against every later plan, taken or not, so pilots spread out.
        const auto factory = pick_feeding_planet(report.planets, si, plan.factory_planet_type, used, use_counts);
        // Without a planet for the factory, or later for any feeder, the whole chain is given up;
        // a partial chain isn't returned.
        if (!factory) return std::nullopt;
        std::vector<size_t> feeders;
        for (const domain::FeederOption& f : plan.feeders) {
            const auto pick = pick_feeding_planet(report.planets, si, f.planet_type, used, use_counts);
            if (!pick) return std::nullopt;
            feeders.push_back(*pick);
        }
        // Holds a rate for every planet, because the feeders are planet indexes and are looked up
        // in it directly.
        std::vector<double> office;
        for (const PiPlanet& p : report.planets) office.push_back(p.tax_rate);
        const auto rates = domain::pi_planet_tax_rates(feeders, office, system_security(si),
                                                       static_cast<int32_t>(pilot.customs_level));
        // The feeders are now taxed by their own planets, while the factory keeps the rate worked
        // out during the choice.
        auto value = domain::value_factory_chain(price_ctx, plan, rates, kept.rate);
        if (!value) return std::nullopt;
        PlannedChain chain{.pilot_index = pi,
                           .factory_system = kept.plan_index,
                           .factory_planet = *factory,
                           .extraction_planets = feeders,
                           .possible_an_hour = plan.factory_capacity,
                           .planned_an_hour = plan.rate};
        // feeders[i] is the planet picked for plan.feeders[i], so both lists are walked with one
        // index.
        for (size_t i = 0; i < feeders.size(); ++i) {
            const domain::FeederOption& f = plan.feeders[i];
            // The hourly rate becomes a daily amount, 5 an hour being 120 a day. A product without
            // a known volume gets 0, and the office rate is the planet's, without the pilot's
            // high-sec part.
            chain.feeders.push_back(FeederRow{.planet_index = feeders[i],
                                              .product = f.product,
                                              .product_name = pi_type_name(model.names, f.product),
                                              .layout = f.layout,
                                              .heads = heads_of(f.layout),
                                              .units_a_day = f.layout.rate * 24,
                                              .unit_volume = input_volumes.contains(f.product)
                                                                 ? input_volumes.at(f.product)
                                                                 : 0.0,
                                              .office_rate = report.planets[feeders[i]].tax_rate});
        }
        chain.value = std::move(*value);
        return chain;
    }

    // Fills the slots that chains left over, so it has to run after choose_for_pilots. Chains are
    // first restated with planet ids, the form factory_free_colonies takes.
    void assign_single_planet_colonies() {
        std::vector<PiFactoryAssignment> assignments;
        std::map<size_t, std::set<size_t>> own_factory;
        for (const PlannedChain& c : report.planned_chains) {
            PiFactoryAssignment a{.pilot_index = c.pilot_index,
                                  .factory_planet_id = report.planets[c.factory_planet].planet_id};
            for (size_t e : c.extraction_planets) a.extraction_planet_ids.push_back(report.planets[e].planet_id);
            assignments.push_back(std::move(a));
            // Remembers the planets of the pilot's own chain, so pilot_planet_values rates them 0
            // for this pilot while others may still use them.
            auto& set = own_factory[c.pilot_index];
            set.insert(c.factory_planet);
            set.insert(c.extraction_planets.begin(), c.extraction_planets.end());
        }
        const auto free = factory_free_colonies(assignments, report.pilots);
        for (PlannedChain& c : report.planned_chains)
            if (auto f = free.find(c.pilot_index); f != free.end()) c.slots_left = f->second.free;
        std::vector<size_t> pilots;
        std::vector<uint32_t> wants;
        for (size_t pi : planning_pilots()) {
            const auto f = free.find(pi);
            // A pilot with a chain wants just the slots it leaves free; without one, the full
            // colony limit applies.
            const int64_t want = f == free.end() ? report.pilots[pi].colony_limit : f->second.free;
            // Skipping before both pushes keeps pilots and wants the same length and in the same
            // order.
            if (want <= 0) continue;
            pilots.push_back(pi);
            wants.push_back(static_cast<uint32_t>(want));
        }
        // The first value is already a pilot index here, since assign translated the positions.
        for (const auto& [pi, planet] : assign(pilots, wants, own_factory)) {
            // A pick on a planet without any row for this pilot plans nothing.
            if (auto first = first_haul_row(report, planet, pi))
                report.planned_colonies.push_back(
                    PlannedColony{.pilot_index = pi, .planet_index = planet, .row = std::move(first->row)});
        }
    }

    // Writes one template text under its name. A planet type without pin types gets none, and
    // write_templates asks the same question first so as not to name a template that isn't there.
    void add_template(std::string name, std::string_view planet_type, int64_t level,
                      const domain::ColonyTemplatePlan& plan) {
        const auto pins = domain::pi_pin_types(st.ids_by_name, planet_type);
        if (!pins) return;
        // Colonies with the same label share one text; the first one written stays.
        if (report.templates.contains(name)) return;
        std::string text = domain::write_colony_template(name, pins->planet_type, static_cast<uint64_t>(level), *pins,
                                                         plan, model.by_id, model.schematic_tiers);
        // The name is moved only now, because the text above is written with it.
        report.templates.emplace(std::move(name), std::move(text));
    }

    // Runs once all colonies and chains are settled, and writes a template for each planet at its
    // pilot's level.
    void write_templates() {
        for (PlannedColony& c : report.planned_colonies) {
            const PiPlanet& planet = report.planets[c.planet_index];
            const int64_t level = report.pilots[c.pilot_index].command_center_level;
            const domain::ColonyLayout& layout = c.row.option.figures.layout;
            c.template_name = domain::colony_template_label(planet.name, planet.planet_type, c.row.option.name, level,
                                                            heads_of(layout));
            if (domain::pi_pin_types(st.ids_by_name, planet.planet_type))
                add_template(c.template_name, planet.planet_type, level, template_plan(layout));
            else
                c.template_name.clear();
        }
        for (PlannedChain& c : report.planned_chains) {
            const int64_t level = report.pilots[c.pilot_index].command_center_level;
            const PiPlanet& factory = report.planets[c.factory_planet];
            ChainTemplateNames names = planned_chain_template_names(c, report);
            if (domain::pi_pin_types(st.ids_by_name, factory.planet_type)) {
                // The name is copied into the chain's list before the next statement moves it
                // away.
                c.template_names.push_back(names.factory);
                add_template(std::move(names.factory), factory.planet_type, level,
                             domain::factory_planet_plan(c.value.plan));
            }
            for (size_t i = 0; i < c.feeders.size(); ++i) {
                const FeederRow& f = c.feeders[i];
                const PiPlanet& planet = report.planets[f.planet_index];
                // A feeder without pin types is passed over, so template_names can be shorter than
                // the number of planets and its positions don't match those of feeders.
                if (!domain::pi_pin_types(st.ids_by_name, planet.planet_type)) continue;
                c.template_names.push_back(names.feeders[i]);
                add_template(std::move(names.feeders[i]), planet.planet_type, level, template_plan(f.layout));
            }
        }
    }

    // The net a day of every planned colony and chain at another yield.
    std::optional<double> colony_margin_at(const PlannedColony& c, int64_t quantity) const {
        // Plans the colony's product again at another yield and returns the net a day, or nothing
        // when no layout exists. The pilot, the planet's tax and the price stay as planned.
        const PiPilot& pilot = report.pilots[c.pilot_index];
        const domain::RecordedPlanet& p = recorded[c.planet_index];
        const auto& res = model.resources.find(p.planet_type);
        if (res == model.resources.end()) return std::nullopt;
        const std::vector<int64_t> raw(res->second.begin(), res->second.end());
        // The table asks each colony at many yields and many colonies share a layout.
        const LayoutKey key{p.planet_type, c.row.option.type_id, pilot.command_center_level, quantity};
        auto memo = layout_rates.find(key);
        if (memo == layout_rates.end()) {
            auto layout = domain::single_planet_plan(p.planet_type, raw, c.row.option.type_id, model.index,
                                                     model.schematic_tiers,
                                                     static_cast<uint32_t>(pilot.command_center_level),
                                                     static_cast<double>(quantity));
            // Keeps the rate alone, not the layout, and stores a failure as nullopt as well.
            memo = layout_rates.emplace(key, layout ? std::optional(layout->rate) : std::nullopt).first;
        }
        if (!memo->second) return std::nullopt;
        const double rate = pilot_rate(p.tax_rate, chain_systems[p.system_index].security, pilot.customs_level);
        const double units = *memo->second * 24;
        // With 2 units an hour, 48 a day, a price of 1,000 and fees of 0.08, sales bring 44,160.
        // Tax at 0.1 on a base value of 400 takes 0.1 * 400 * 48 = 1,920, which leaves 42,240.
        return c.row.option.price * units * (1 - report.fee_rate) -
               rate * domain::customs_base_value(c.row.option.tier) * units;
    }

    std::optional<double> chain_margin_at(const PlannedChain& c, int64_t quantity,
                                          const domain::ChainPricing& price_ctx) const {
        const PiPilot& pilot = report.pilots[c.pilot_index];
        const size_t si = report.factory_system_plans[c.factory_system].system_index;
        // The whole chain is planned again, because another yield can call for a different set of
        // feeding planets. No planets are picked for it, so no feeder tax rates are passed below.
        auto plan = domain::plan_pi_factory(c.value.plan.product, system_inputs[si],
                                            static_cast<uint32_t>(pilot.colony_limit),
                                            static_cast<uint32_t>(pilot.command_center_level),
                                            static_cast<double>(quantity));
        if (!plan) return std::nullopt;
        const double rate = pilot_rate(system_office_rate(si), system_security(si), pilot.customs_level);
        auto value = domain::value_factory_chain(price_ctx, *plan, {}, rate);
        if (!value) return std::nullopt;
        return value->net();
    }

    // Compares extractor programme lengths by what the finished plan would earn at each. It needs
    // the final colonies and chains, so it is the last step.
    void programme_figures() {
        progress(kPiModellingText);
        const domain::ChainPricing price_ctx = pricing();
        std::vector<domain::RunLengthColony> colonies;
        for (const PlannedColony& c : report.planned_colonies) {
            // The callback keeps a reference to the colony inside the report, so planned_colonies
            // mustn't change until the figures are done. The same holds for the chains below,
            // which also borrow price_ctx.
            colonies.push_back({c.row.option.figures.units_per_head, domain::chain_row_net(c.row),
                                [this, &c](int64_t q) { return colony_margin_at(c, q); }});
        }
        for (const PlannedChain& c : report.planned_chains) {
            const size_t si = report.factory_system_plans[c.factory_system].system_index;
            colonies.push_back({report.system_yields[si].row.rate, c.value.net(),
                                [this, &c, &price_ctx](int64_t q) { return chain_margin_at(c, q, price_ctx); }});
        }
        // One call works out the margins for all four run multipliers at a factor, so they are
        // kept by factor and the other three come from here.
        std::map<double, std::array<double, 4>> by_factor;
        const domain::ProgrammeValuation valuation = [&](double m, double k) {
            auto it = by_factor.find(k);
            if (it == by_factor.end()) it = by_factor.emplace(k, domain::pi_run_length_margins(k, {}, colonies)).first;
            // m has to equal one of kRunMultipliers exactly; the position found is the index into
            // the four margins, and a value not in the list would point past them.
            const auto at = std::ranges::find(domain::kRunMultipliers, m) - domain::kRunMultipliers.begin();
            return it->second[static_cast<size_t>(at)];
        };
        report.own_programme_days = settings.visit_days;
        const auto lengths = domain::pi_cycle_choices(settings.visit_days);
        report.programme_figures = domain::programme_head_figures(lengths, settings.visit_days, valuation);
    }
};

}  // namespace

std::string pi_planning_factories_text(std::string_view system) {
    return fmt::format("Planning factory planets in {}…", system);
}
std::string pi_no_system_note(std::string_view typed_name) {
    return fmt::format("No k-space system with planets called {}.", typed_name);
}
std::string pi_no_route_note(std::string_view hub, std::string_view system) {
    return fmt::format("No route from {} to {}: hauling isn't priced.", hub, system);
}

// Matches typed names to systems without regard to case. The order typed is kept and becomes the
// order of systems in the report: A, a, B gives the ids of A and B.
SystemChoice choose_pi_systems(std::span<const std::string> typed, const std::map<int64_t, PlanetSystem>& systems) {
    std::unordered_map<std::string, int64_t> by_name;
    // The systems are walked by rising id and try_emplace keeps the first, so of two names that
    // are equal in lower case the lower id wins.
    for (const auto& [id, sys] : systems) by_name.try_emplace(lower_name(sys.name), id);
    SystemChoice out;
    for (const std::string& name : typed) {
        const auto it = by_name.find(lower_name(name));
        if (it == by_name.end()) {
            // Kept as typed, so the warning shows the user's own spelling.
            out.unknown.push_back(name);
        } else if (std::ranges::find(out.ids, it->second) == out.ids.end()) {
            out.ids.push_back(it->second);
        }
    }
    return out;
}

namespace {

// Rebuilds from the report what Planner keeps in chain_systems, so the functions below work on a
// finished report without a planner.
domain::ChainSystem chain_system_of(const PiReport& report, size_t system_index) {
    const SystemYield& y = report.system_yields[system_index];
    return {y.has_route(), report.systems[system_index].security, y.row.rate};
}

}  // namespace

// Picks the stored rows that fit the planet's type, its system and the pilot's level and customs
// skill. Nothing is planned anew, so a level or yield that wasn't planned gives an empty list.
// Both indexes are used unchecked.
std::vector<ChainCandidate> haul_cost_for_planet(const PiReport& report, size_t planet_index, size_t pilot_index) {
    const PiPlanet& p = report.planets[planet_index];
    const PiPilot& pilot = report.pilots[pilot_index];
    return domain::planet_chain_rows(report.single_planet_rows, chain_system_of(report, p.system_index), p.tax_rate,
                                     static_cast<uint32_t>(std::max<int64_t>(pilot.command_center_level, 0)),
                                     p.planet_type, pilot.customs_level);
}

// The front row is the best one; it is moved out of the local list and returned together with the
// two indexes.
std::optional<FirstHaulRow> first_haul_row(const PiReport& report, size_t planet_index, size_t pilot_index) {
    auto rows = haul_cost_for_planet(report, planet_index, pilot_index);
    if (rows.empty()) return std::nullopt;
    return FirstHaulRow{std::move(rows.front()), planet_index, pilot_index};
}

// Stops at the first planet of the system, in report order, whose best row makes a profit, and
// doesn't look for the highest. Nets of -2, 5 and 9 give 5; none above 0 gives nothing.
std::optional<double> pi_first_planet_margin(const PiReport& report, size_t pilot_index, size_t system_index) {
    for (size_t i = 0; i < report.planets.size(); ++i) {
        if (report.planets[i].system_index != system_index) continue;
        const auto first = first_haul_row(report, i, pilot_index);
        if (first && domain::chain_row_net(first->row) > 0) return domain::chain_row_net(first->row);
    }
    return std::nullopt;
}

// One row per entry of pilots, by position, and one column per planet. Planets in factory systems
// and those of the pilot's own chain are rated 0, the same as a planet without a row.
std::vector<std::vector<double>> pilot_planet_values(std::span<const size_t> pilots, const PiReport& report,
                                                     const PiSettings& settings,
                                                     const std::map<size_t, std::set<size_t>>& own_factory_planets) {
    // Worked out once per system, because the inner loop would otherwise lower and look up the
    // same name for every pilot and planet.
    std::vector<bool> factory_system;
    for (const PiSystem& s : report.systems) factory_system.push_back(is_factory_system(settings, lower_name(s.name)));
    std::vector<std::vector<double>> out;
    for (size_t pi : pilots) {
        const auto own = own_factory_planets.find(pi);
        std::vector<double> values;
        for (size_t i = 0; i < report.planets.size(); ++i) {
            if (factory_system[report.planets[i].system_index] ||
                (own != own_factory_planets.end() && own->second.contains(i))) {
                values.push_back(0);
                continue;
            }
            const auto first = first_haul_row(report, i, pi);
            values.push_back(first ? domain::chain_row_net(first->row) : 0.0);
        }
        out.push_back(std::move(values));
    }
    return out;
}

void pi_plan_report(PiReport& report, const PiSettings& settings, core::DbConn& db, const PlanningStatic& st,
                    const PlanningServices& services) {
    // The members behind hub start at their defaults. Without a hub service a default hub is used.
    Planner p{report, settings, db, st, services, build_model(st),
              services.hub ? services.hub() : domain::TradeHub{}};
    // Copied and not moved, since the planner goes on reading its model in all later steps.
    report.type_names = p.model.names;
    report.schematics = p.model.by_id;
    report.schematic_tiers = p.model.schematic_tiers;

    // Yields and levels decide the layouts, the layouts decide which products need a price, and
    // the prices turn layouts into rows, so these steps can't be swapped.
    p.choose_yields();
    std::set<int64_t> to_price;
    auto planned = p.plan_single_planets(to_price);
    p.read_prices(to_price);
    p.value_single_planets(planned);

    // Has to be set before chain_tables, which passes it to every table.
    p.customs_level = report_customs_level(report);
    const SystemChoice choice = choose_pi_systems(settings.systems, st.systems);
    for (const std::string& name : choice.unknown) report.scan_warnings.push_back(pi_no_system_note(name));
    p.record_systems(choice.ids);
    p.place_assets(std::set<int64_t>(choice.ids.begin(), choice.ids.end()));
    p.chain_tables();
    p.plan_factory_systems();
    // Chains are settled first because the single-planet step gives out the slots and planets they
    // leave.
    p.choose_for_pilots();
    p.assign_single_planet_colonies();
    p.write_templates();
    p.programme_figures();
}

// Connects the planner to the live settings, market and status text. The callbacks capture nothing
// and look up settings when called, so a change made later is seen by the next run.
PlanningServices pi_planning_services() {
    PlanningServices s;
    s.hub = [] { return market_hub_setting(core::db_path()); };
    s.fees = [] { return trader_fees(core::db_path()); };
    s.prices = [](int64_t station, std::span<const int64_t> types) {
        // The inner callback does the fetching for hub_sell_prices and passes on just the price
        // part of the answer.
        return hub_sell_prices(station, types, [](int64_t st, std::span<const int64_t> ids) {
            return fetch_fuzzwork_aggregates(st, ids).prices;
        });
    };
    s.sell_speeds = [](const std::vector<int64_t>& types, const ProgressFn& progress) {
        domain::SellSpeeds out;
        // A read that failed as a whole prices from the orders alone, as types without history are.
        auto read = hub_sell_speeds(types, progress);
        if (read)
            for (auto& [id, stats] : *read) out.emplace(id, stats);
        return out;
    };
    s.route_jumps = [](int64_t origin) { return route_jumps_map(origin); };
    s.progress = [](const std::string& text) { pi_status_set(text); };
    return s;
}

}  // namespace vantrel::app
