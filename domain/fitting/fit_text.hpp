// The fit text: the plain form in which fits travel between the game client,
// players and every page that opens a fit in the editor. eft_fit_parse reads
// it line by line before any name is looked up (fit_import.hpp resolves the
// names); fit_doc_to_eft writes a fit document in it.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kFitTooLongText = "That's too long to be one fit.";
inline constexpr std::string_view kPasteAFitText = "Paste a fit: it starts with [Ship, Name].";
inline constexpr std::string_view kNotBracketedText = "A fit starts with a line like [Rifter, My Rifter].";
inline constexpr std::string_view kNoShipNameText = "The first line has no ship name.";
inline constexpr std::string_view kTooManyModulesText = "That's more modules than any ship can fit.";

// Pasted text is refused before any lookup beyond these.
inline constexpr size_t kMaxFitTextBytes = 100000;
inline constexpr size_t kMaxFitTextModules = 100;

struct ModuleLine {
    std::string name;
    std::optional<std::string> charge;
    bool offline = false;
    bool operator==(const ModuleLine&) const = default;
};

// A name, " x" and a count.
struct QuantityLine {
    std::string name;
    int64_t count = 0;
    bool operator==(const QuantityLine&) const = default;
};

// Mutated attribute values of one module line.
struct ValueLine {
    size_t line = 0;   // position in FitText::modules
    std::vector<std::pair<std::string, double>> values;   // attribute name, value; as written
    bool operator==(const ValueLine&) const = default;
};

struct FitText {
    std::string ship;
    std::string name;   // empty when the first line has none
    std::vector<ModuleLine> modules;
    std::vector<QuantityLine> stacks;
    std::vector<ValueLine> mutations;
    bool operator==(const FitText&) const = default;
};

// One fit: the first line "[Ship, Name]", then module lines ("Name, Charge",
// optionally " /offline" and a mutation mark " [n]"), quantity lines
// ("Name x5"), blocks of mutated values ("[n] ..." and "attr value, ..." lines up
// to an empty line) and bracketed lines, which are passed over. A later
// bracketed line holding a "," starts another fit, where reading stops. CR LF
// reads as LF. The error is one of the sentences above.
Result<FitText> eft_fit_parse(std::string_view text);

// The document's name as the first line can hold it: "[", "]", CR, LF and ","
// become blanks, then the ends are trimmed.
std::string clean_fit_name(std::string_view name);

// The document as fit text: the first line, then the racks low, mid, high, rig
// and subsystem (empty slots as "[Empty Low slot]" and the like, offline
// modules marked), drones, fighters, implants, boosters and cargo, one blank
// line between sections, none for an empty one, no line break at the end.
// Mutated values, the stance and booster side effects are not written.
std::string fit_doc_to_eft(const Doc& doc, const FittingData& data);

}  // namespace vantrel::domain
