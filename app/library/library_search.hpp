// The Library index's full-text side: an FTS5 trigram table over the index's
// lower-cased key names, in an in-memory database that the index owns, which
// narrows a search to the names that may hold every word of three characters
// or more. The words are always bound as one string per word, never read as
// FTS5 query syntax. library_find asks it, then checks every candidate itself.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// Words shorter than this never go to the table: a trigram needs three characters.
inline constexpr size_t kSearchWordChars = 3;

class KeySearch {
public:
    // An empty search, which narrows nothing.
    KeySearch();
    // Over the names, each found by its position; when the table can't be
    // built the search narrows nothing.
    explicit KeySearch(std::span<const std::string> names);
    ~KeySearch();
    KeySearch(KeySearch&&) noexcept;
    KeySearch& operator=(KeySearch&&) noexcept;

    // True when the word can go to the table: valid UTF-8 of three characters
    // or more, without a NUL.
    static bool searchable(std::string_view word);
    // The MATCH expression of the words: each in double quotes with every
    // double quote inside doubled, joined by blanks (all must match).
    static std::string match_expression(std::span<const std::string_view> words);

    // The positions, ascending, of every name that holds each searchable word
    // as a substring (others may be among them, such as the names the table
    // couldn't hold, with a NUL or no valid UTF-8: the caller checks); nothing
    // when none of the words is searchable, the table is missing or the query
    // fails, so the caller takes every name. One query at a time per search.
    std::optional<std::vector<uint32_t>> candidates(std::span<const std::string> words) const;

private:
    struct Table;
    std::unique_ptr<Table> table_;
};

}  // namespace vantrel::app
