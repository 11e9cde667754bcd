/*
 * Looks up the wiki pages listed under a category, either as one category's stored list or as a
 * set of titles merged over several.
 */
#include "domain/library/categories.hpp"

namespace vantrel::domain::library {

namespace {

// Shared by both member_titles overloads, with category_of picking the name out of a row. A title
// in several categories is kept once.
template <class Rows, class Category>
TitleSet titles_of(const WikiPages& pages, const Rows& rows, Category category_of) {
    TitleSet titles;
    for (const auto& row : rows)
        for (const std::string& title : category_members(pages, category_of(row))) titles.insert(title);
    return titles;
}

}  // namespace

std::span<const std::string> category_members(const WikiPages& pages, std::string_view category) {
    auto found = pages.members.find(category);
    if (found == pages.members.end()) return {};
    // The span points into `pages`, which must outlive it.
    return found->second;
}

TitleSet member_titles(const WikiPages& pages, std::span<const std::string_view> categories) {
    return titles_of(pages, categories, [](std::string_view c) { return c; });
}

TitleSet member_titles(const WikiPages& pages, std::span<const CategoryKind> categories) {
    return titles_of(pages, categories, [](const CategoryKind& row) { return row.category; });
}

}  // namespace vantrel::domain::library
