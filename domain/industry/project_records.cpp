#include "domain/industry/project_records.hpp"

namespace vantrel::domain {

namespace {
constexpr std::array<std::string_view, 2> kWords{"Keep", "Sell"};
}

std::string_view purpose_word(Purpose p) { return kWords[static_cast<size_t>(p)]; }

std::optional<Purpose> purpose_from_word(std::string_view word) {
    for (auto p : kPurposes)
        if (kWords[static_cast<size_t>(p)] == word) return p;
    return std::nullopt;
}

}  // namespace vantrel::domain
