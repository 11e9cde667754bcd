// Pasted item lists as a user may paste them: any bytes, valid UTF-8 or not.
// The first byte picks which names the known-name test accepts; the rest is the text.
#include "base/ascii.hpp"
#include "domain/industry/industry_project.hpp"
#include "fuzz/fuzz_checks.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

using namespace vantrel;
using namespace vantrel::domain;
using namespace vantrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const KnownNameTest is_known = [pick](std::string_view name) {
        switch (pick % 3) {
            case 0: return false;
            case 1: return name.size() % 2 == 0;
            default: return !name.empty() && static_cast<uint8_t>(name.back()) % 2 == 0;
        }
    };

    const std::vector<PastedItem> items = parse_pasted_items(text, is_known);
    std::unordered_set<std::string> folded;
    for (const PastedItem& item : items) {
        check(!item.name.empty());
        check(item.quantity >= 1);
        check(folded.insert(ascii_lower(item.name)).second);
    }
    check(parse_pasted_items(with_crlf(text), is_known) == items);
    if (auto q = parse_item_quantity(text)) check(*q >= 1);
    return 0;
}
