#include "app/industry/industry_builders.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <iterator>
#include <limits>

namespace vantrel::app {

void industry_slot_rows(std::string& out, const std::map<std::string, PilotSlots>& pilots) {
    // std::map orders std::string keys by unsigned byte comparison already.
    for (const auto& [name, slots] : pilots) {
        fmt::format_to(std::back_inserter(out), R"(<div class="fe-row"><span>{}</span><span>{} of {} slots free)",
                       html_escape(name), slots.free, slots.total);
        // A pilot with no job in the project gets no second phrase: free 3 of 10 with 2 jobs reads
        // "3 of 10 slots free · 2 on this", with 0 jobs just the first half.
        if (slots.jobs >= 1) fmt::format_to(std::back_inserter(out), " · {} on this", slots.jobs);
        out += "</span></div>";
    }
}

std::vector<std::pair<std::string, int64_t>> type_names_with_counts(std::span<const std::pair<int64_t, int64_t>> items,
                                                                    const NameTable& types) {
    std::vector<std::pair<std::string, int64_t>> out;
    out.reserve(items.size());
    for (const auto& [type_id, count] : items) out.emplace_back(name_or_id(types, type_id), count);
    return out;
}

std::vector<std::pair<int64_t, int64_t>> still_needed(std::span<const std::pair<int64_t, int64_t>> targets,
                                                      const domain::StockMap& held) {
    std::vector<std::pair<int64_t, int64_t>> out;
    out.reserve(targets.size());
    for (const auto& [type_id, wanted] : targets) {
        // A type missing from the stock counts as 0 held: 500 wanted leaves 500, while 500 wanted
        // with 800 held leaves -300.
        const auto it = held.find(type_id);
        // The subtraction can overflow only when one number is negative and the other is not, so
        // the sign of wanted alone tells which limit to saturate to.
        int64_t left = 0;
        // Stored counts are the user's and ESI's: an absurd pair saturates instead of wrapping.
        if (__builtin_sub_overflow(wanted, it == held.end() ? 0 : it->second, &left))
            left = wanted < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        out.emplace_back(type_id, left);
    }
    return out;
}

std::vector<std::tuple<int64_t, int64_t, int64_t>> triples_with_value(
    std::span<const std::tuple<int64_t, int64_t, int64_t>> triples, const std::unordered_map<int64_t, int64_t>& values) {
    std::vector<std::tuple<int64_t, int64_t, int64_t>> out;
    out.reserve(triples.size());
    for (const auto& [a, b, key] : triples) {
        const auto it = values.find(key);
        out.emplace_back(a, b, it == values.end() ? 0 : it->second);
    }
    return out;
}

}  // namespace vantrel::app
