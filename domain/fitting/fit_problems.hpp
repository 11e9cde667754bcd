// What is wrong with a whole fit: more modules than slots or hardpoints,
// modules the hull can't take, charges that don't go in their module, group
// and type limits, full drone and fighter bays, too many squadrons, and
// implants or boosters that share a slot. fit_problems finds them on an
// evaluated fit; fit_problem_sentence words each one, so the racks panel and
// the console's fit check say the same.
#pragma once
#include "domain/fitting/dogma.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel::domain {

// One problem; the variant's index is its tag, 0 to 9. Type fields are type ids.
struct FitProblem {
    struct RackFull {   // 0
        uint8_t slot_kind = 0;
        uint64_t used = 0;
        uint64_t slots = 0;
        bool operator==(const RackFull&) const = default;
    };
    struct Turrets {   // 1
        uint64_t used = 0;
        uint64_t hardpoints = 0;
        bool operator==(const Turrets&) const = default;
    };
    struct Launchers {   // 2
        uint64_t used = 0;
        uint64_t hardpoints = 0;
        bool operator==(const Launchers&) const = default;
    };
    struct Hull {   // 3
        int64_t module = 0;
        bool operator==(const Hull&) const = default;
    };
    struct Charge {   // 4
        int64_t module = 0;
        int64_t charge = 0;
        bool operator==(const Charge&) const = default;
    };
    struct Limit {   // 5
        int64_t module = 0;   // the first of them in the fit
        uint64_t count = 0;
        uint64_t limit = 0;
        uint8_t state = 0;    // the lowest state counted: 0 fitted, 1 online, 2 running
        bool operator==(const Limit&) const = default;
    };
    struct DroneBay {   // 6
        double used_m3 = 0;
        double capacity_m3 = 0;
        bool operator==(const DroneBay&) const = default;
    };
    struct FighterBay {   // 7
        double used_m3 = 0;
        double capacity_m3 = 0;
        bool operator==(const FighterBay&) const = default;
    };
    struct Squadrons {   // 8
        uint64_t count = 0;
        uint64_t maximum = 0;
        bool operator==(const Squadrons&) const = default;
    };
    struct SameSlot {   // 9
        int64_t first = 0;
        int64_t second = 0;
        bool operator==(const SameSlot&) const = default;
    };

    std::variant<RackFull, Turrets, Launchers, Hull, Charge, Limit, DroneBay, FighterBay, Squadrons, SameSlot> kind;
    size_t tag() const { return kind.index(); }
    bool operator==(const FitProblem&) const = default;
};

// `model` is build_dogma_fit of `fit`. In check order: slots by rack order,
// hardpoints, hull and charge module by module (each type and each module and
// charge pair once), the four limits by key, drone bay, fighter bay,
// squadrons, implant and then booster slots. Empty for a sound fit.
std::vector<FitProblem> fit_problems(const EngineFit& fit, const DogmaModel& model);

// The sentence the player reads, with types named by `type_name`:
// "4 high slot modules, the ship has 3 slots".
std::string fit_problem_sentence(const FitProblem& problem, const std::function<std::string(int64_t)>& type_name);

}  // namespace vantrel::domain
