/*
 * Changes one project in place from posted form fields, or takes it out of the book, and answers
 * with the note to show. Nothing here loads or saves: the functions alter the objects they are
 * given, and storing the result is left to the caller. A refused cost change returns its failure
 * before the project is touched.
 */
#include "app/industry/project_upkeep.hpp"

#include "app/industry/project_actions.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::app {

namespace {

// Optional sign, digits with at most one decimal point (at least one digit),
// then an optional exponent: read here so that "inf", "nan" and hex forms,
// which the library readers take, never pass.
bool is_plain_decimal(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && s[i] == 'e') {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t from = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (i == from) return false;
    }
    return i == n;
}

// The piece must not be empty: an empty one is found at every position, and the loop would never
// end.
void erase_all(std::string& text, std::string_view piece) {
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

}  // namespace

// "1.5m ISK" becomes "1.5misk", then "1.5m", then 1.5 times 1e6, which is 1500000. The "isk"
// ending has to go before the last letter is read, or its own "k" would be taken for thousands.
std::optional<double> parse_isk_amount(std::string_view text) {
    std::string s = unicode_lower(trim_white_space(text));
    erase_all(s, ",");
    erase_all(s, " ");
    erase_all(s, "\u00A0");
    while (s.ends_with("isk")) s.resize(s.size() - 3);
    if (s.empty()) return std::nullopt;
    double multiplier = 1;
    switch (s.back()) {
        case 'k': multiplier = 1e3; break;
        case 'm': multiplier = 1e6; break;
        case 'b': multiplier = 1e9; break;
        default: break;
    }
    // Just one suffix letter is taken off, so "5kk" leaves "5k" and fails the plain decimal check.
    if (multiplier != 1) s.pop_back();
    if (s.empty() || !is_plain_decimal(s)) return std::nullopt;
    std::string_view digits = s;
    // std::from_chars accepts a leading minus but not a leading plus.
    if (digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    value *= multiplier;
    // Tested after multiplying, so that "2000000b", which is 2e15, is refused although its digits
    // alone are under the limit.
    if (!std::isfinite(value) || value < 0 || value >= kIskAmountLimit) return std::nullopt;
    return value + 0.0;   // -0 is kept as 0
}

Result<std::string> edit_project(const FormPairs& form, domain::Project& project) {
    if (std::string name = truncate_chars(form_field(form, "name"), kProjectNameChars); !name.empty())
        project.name = std::move(name);
    // An empty name keeps the old one, but the build place is overwritten on every edit: a missing
    // or unreadable number, or one below 1, stores 0.
    const auto place = form_whole_number(form, "build_at");
    project.build_at = place && *place >= 1 ? *place : 0;
    return std::string(kProjectSavedText);
}

std::string archive_project(domain::Project& project, bool archived) {
    project.archived = archived;
    if (archived) return fmt::format("Archived {}. It stays under Archived.", project.name);
    return fmt::format("Reopened {}.", project.name);
}

std::string delete_project(domain::Book& book, uint64_t project_id, std::vector<int64_t>& ignore) {
    auto it = std::ranges::find(book.projects, project_id, &domain::Project::id);
    if (it == book.projects.end()) return std::string();
    // Collected before the erase, which destroys the project's job list.
    for (const domain::Job& j : it->jobs)
        if (j.esi_job) ignore.push_back(*j.esi_job);
    std::string note = fmt::format("Deleted {}.", it->name);
    book.projects.erase(it);
    return note;
}

Result<std::string> add_project_cost(const FormPairs& form, domain::Project& project) {
    std::string label = truncate_chars(form_field(form, "label"), kCostLabelChars);
    const auto isk = parse_isk_amount(form_field(form, "isk"));
    if (!isk) return fail(std::string(kIskAmountText));
    if (label.empty()) label = kOtherCostLabel;
    project.costs.push_back(domain::Cost{std::move(label), *isk});
    return std::string();
}

Result<std::string> remove_project_cost(const FormPairs& form, domain::Project& project) {
    const auto i = form_id(form, "i");
    if (!i) return fail(std::string(kNoCostText));
    // The list the user saw may be out of date: the label must still match.
    if (*i >= project.costs.size() || form_field(form, "label") != project.costs[*i].label)
        return fail(std::string(kCostChangedText));
    project.costs.erase(project.costs.begin() + static_cast<std::ptrdiff_t>(*i));
    return std::string();
}

}  // namespace vantrel::app
