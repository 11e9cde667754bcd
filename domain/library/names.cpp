/*
 * Turns names as people type them into keys and finds the known name that a typed one stands for.
 * simplify_name keeps the words apart and gives the key form of the index; name_key squeezes a
 * name down to letters and digits. match_wiki_name cuts a cell into alternatives, builds candidate
 * phrases for each and tries exact NPC keys before other names and typo-tolerant matches, whose
 * outcomes it stores in the index's memo. That memo rests on npc_names and known_words, so these
 * must not change once matching has begun. common_char_count and the helpers in detail serve the
 * separate search by overall similarity.
 */
#include "domain/library/names.hpp"

#include "base/pattern.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <utility>

namespace vantrel::domain::library {

namespace {

const Pattern kBracketNote{R"(\(.*?\))"};
const Pattern kPartNumber{R"(\b(?:site|part|p)\s?(\d)\b|\b(\d)(?:nd|rd|st)? part\b)"};
const Pattern kBloodRaiders{R"(\bblood raiders?\b)"};
const Pattern kSansha{R"(\bsansha'?s?\b)"};
const Pattern kGuristas{R"(\bguristas\b)"};

const Pattern kNameNotes{R"(\(.*?\)|\.\.+|…|\*)"};
// "or" needs white space on both sides, so a word that merely contains it stays whole; a slash or
// comma cuts with or without blanks around it.
const Pattern kAlternativeBreak{R"(\s*/\s*|\s+or\s+|,\s*)"};

bool ascii_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Edit distance over code points (insertion, deletion and substitution cost 1).
size_t edit_distance(std::string_view a, std::string_view b) {
    const std::u32string x = utf8_code_points(a), y = utf8_code_points(b);
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        // diagonal keeps the previous row's value at j - 1, which row[j - 1] no longer holds once
        // it is overwritten; that is what lets a single row stand in for the whole table.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// A candidate word may differ from the key's only when CCP never uses it and it
// has at least 5 bytes; the lookups are made once per candidate, not per key.
std::vector<bool> correctable_words(const NameIndex& index, std::span<const std::string_view> words) {
    std::vector<bool> out;
    out.reserve(words.size());
    for (std::string_view w : words) out.push_back(w.size() >= 5 && !index.known_words.contains(w));
    return out;
}

// Walks the words and the key in step. from is where the key's next word starts, and key.size() +
// 1 means none is left, which tells a used-up key from one whose last word is empty.
bool loose_match(std::span<const std::string_view> words, const std::vector<bool>& correctable, std::string_view key) {
    size_t from = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (from > key.size()) return false;   // the key has fewer words
        const size_t blank = key.find(' ', from);
        const std::string_view kw = key.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from);
        from = blank == std::string_view::npos ? key.size() + 1 : blank + 1;
        const std::string_view w = words[i];
        if (w == kw) continue;
        if (!correctable[i]) return false;
        // One edit changes the length by at most 1, so a gap above 2 can't pass and the full
        // distance table is spared.
        const size_t gap = w.size() > kw.size() ? w.size() - kw.size() : kw.size() - w.size();
        if (gap > 2) return false;
        // "gisti" for "gistii" costs 1 and passes; a second typo is forgiven only from 10 bytes
        // up, where it changes less of the word.
        if (edit_distance(w, kw) > (w.size() >= 10 ? 2u : 1u)) return false;
    }
    return from > key.size();   // and no words left over in the key
}

// The loose outcome for one candidate: an NPC-name key or nothing.
std::optional<std::string> loose_outcome(const NameIndex& index, std::string_view candidate) {
    const std::vector<std::string_view> words = split_text(candidate, " ");
    if (auto list = index.names_by_word_count.find(words.size()); list != index.names_by_word_count.end()) {
        const std::vector<bool> correctable = correctable_words(index, words);
        for (const std::string& key : list->second)
            if (loose_match(words, correctable, key)) return key;
    }
    // Catches plurals the loop above refuses, such as a last word too short to be corrected:
    // "rats" has 4 bytes, but "rat" is looked up here.
    if (candidate.ends_with('s')) {
        const std::string_view singular = candidate.substr(0, candidate.size() - 1);
        if (index.npc_names.contains(singular)) return std::string(singular);
    }
    return std::nullopt;
}

// The candidate texts of one alternative, in the order they are tried: the
// phrase alone, then with words borrowed from the other alternatives («Gistii
// Hijacker / Outlaw» lends "Gistii" to "Outlaw").
std::vector<std::string> candidates_for(const std::vector<std::vector<std::string>>& alternatives, size_t at) {
    const std::string phrase = join_texts(alternatives[at], " ");
    const auto first = [](std::span<const std::string> w, size_t n) { return join_texts(w.first(n), " "); };
    const auto last = [](std::span<const std::string> w, size_t n) { return join_texts(w.last(n), " "); };

    // Nearest earlier alternative first. A lender must have more words than it lends, so one-word
    // alternatives lend nothing and no alternative is glued on whole.
    std::vector<std::string> leading{""};
    for (size_t j = at; j-- > 0;)
        for (size_t n = 1; n <= 2; ++n)
            if (alternatives[j].size() > n) leading.push_back(first(alternatives[j], n) + " ");

    // Endings are borrowed from later alternatives first, since a shared last word usually stands
    // at the end of the list, as in "Gistii Hijacker / Outlaw Guard".
    std::vector<size_t> lenders;
    for (size_t j = at + 1; j < alternatives.size(); ++j) lenders.push_back(j);
    for (size_t j = at; j-- > 0;) lenders.push_back(j);
    std::vector<std::string> trailing{""};
    for (size_t j : lenders)
        for (size_t n = 1; n <= 2; ++n)
            if (alternatives[j].size() > n) trailing.push_back(" " + last(alternatives[j], n));

    // The pairs point into leading and trailing, so neither vector may grow from here on.
    std::vector<std::pair<const std::string*, const std::string*>> pairs;
    for (const std::string& lead : leading)
        for (const std::string& trail : trailing) pairs.emplace_back(&lead, &trail);
    // Fewest borrowed sides first; the stable sort keeps the nearest lenders ahead among equals.
    // For "Outlaw" after "Gistii Hijacker" the order is "outlaw", "outlaw hijacker", "gistii
    // outlaw", "gistii outlaw hijacker".
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
        return !x.first->empty() + !x.second->empty() < !y.first->empty() + !y.second->empty();
    });

    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& [lead, trail] : pairs) out.push_back(simplify_name(*lead + phrase + *trail));
    return out;
}

}  // namespace

std::string simplify_name(std::string_view name) {
    std::string out;
    for (char c : unicode_lower(name)) {
        if (c == '-') c = ' ';
        if (ascii_letter_or_digit(c) || c == ' ') out += c;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string name_key(std::string_view name) {
    std::string s = unicode_lower(name);
    s = kBracketNote.replace(s, "");
    // Only one of the two groups takes part in a match, so "$1$2" leaves just the digit: "part 2",
    // "p2" and "2nd part" all become "2".
    s = kPartNumber.replace(s, "$1$2");
    s = kBloodRaiders.replace(s, "blood");
    s = kSansha.replace(s, "sansha");
    s = kGuristas.replace(s, "gurista");
    std::string_view rest = s;
    // The article has to go while the blanks still stand; after squeezing, "the" could as well be
    // the start of a longer word. "The Blockade (Guristas) Part 2" ends as "blockade2".
    if (rest.starts_with("the ")) rest.remove_prefix(4);
    std::string key;
    for (char c : rest)
        if (ascii_letter_or_digit(c)) key += c;
    return key;
}

bool has_name_text(std::span<const std::string> words) {
    return !simplify_name(join_texts(words, " ")).empty();
}

NameIndex build_name_index(NameMap<std::vector<int64_t>> npc_names, NameMap<std::string> other_names) {
    NameIndex index;
    index.npc_names = std::move(npc_names);
    index.other_names = std::move(other_names);
    // Runs after the maps have been moved in, because the pieces are views into the index's own
    // keys; known_words stores copies of them.
    for (const auto& [key, ids] : index.npc_names) {
        const std::vector<std::string_view> pieces = split_text(key, " ");
        for (std::string_view piece : pieces) index.known_words.emplace(piece);
        index.names_by_word_count[pieces.size()].push_back(key);
    }
    for (const auto& [key, name] : index.other_names)
        for (std::string_view piece : split_text(key, " ")) index.known_words.emplace(piece);
    for (auto& [count, keys] : index.names_by_word_count) std::sort(keys.begin(), keys.end());
    return index;
}

std::vector<std::vector<std::string>> name_alternatives(std::string_view name) {
    const std::string plain = kNameNotes.replace(name, " ");
    std::vector<std::vector<std::string>> alternatives;
    for (std::string_view piece : kAlternativeBreak.split(plain)) {
        std::vector<std::string> words;
        for (std::string_view w : split_white_space(piece)) words.emplace_back(w);
        if (has_name_text(words)) alternatives.push_back(std::move(words));
    }
    return alternatives;
}

bool words_match_loosely(const NameIndex& index, std::span<const std::string_view> words, std::string_view key) {
    return loose_match(words, correctable_words(index, words), key);
}

std::vector<std::string> match_wiki_name(NameIndex& index, std::string_view name) {
    const std::vector<std::vector<std::string>> alternatives = name_alternatives(name);
    std::vector<std::string> keys;
    for (size_t at = 0; at < alternatives.size(); ++at) {
        const std::vector<std::string> candidates = candidates_for(alternatives, at);
        // Every candidate is tried exactly before any is tried loosely, so a borrowed word that
        // yields a real NPC name beats a typo guess on the bare phrase.
        const auto exact = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const std::string& c) { return index.npc_names.contains(c); });
        if (exact != candidates.end()) {
            keys.push_back(*exact);
            continue;
        }
        // From here the order of the candidates counts more than the kind of match: a loose match
        // of the bare phrase wins over another type's exact name that needs borrowed words.
        for (const std::string& candidate : candidates) {
            if (candidate.empty()) continue;
            if (index.other_names.contains(candidate)) {
                keys.push_back(candidate);
                break;
            }
            auto memo = index.memo.find(candidate);
            // A miss is stored too, as an empty optional, so a phrase that matches nothing is
            // compared with the index only once.
            if (memo == index.memo.end()) memo = index.memo.emplace(candidate, loose_outcome(index, candidate)).first;
            if (memo->second) {
                keys.push_back(*memo->second);
                break;
            }
        }
    }
    return keys;
}

// The order of the arguments can change the count, because ties go to the first run in a. "tide"
// against "diet" takes "t" first, has nothing left to pair and gives 1; "diet" against "tide"
// takes "d", then "e", and gives 2.
size_t common_char_count(std::string_view a, std::string_view b) {
    // The parts on either side of each run wait on a list of their own, so no
    // call stack grows with the names.
    size_t total = 0;
    std::vector<std::pair<std::string_view, std::string_view>> todo{{a, b}};
    std::vector<uint32_t> previous, current;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x.empty() || y.empty()) continue;
        previous.assign(y.size() + 1, 0);
        current.assign(y.size() + 1, 0);
        size_t best = 0, x_end = 0, y_end = 0;
        for (size_t i = 1; i <= x.size(); ++i) {
            for (size_t j = 1; j <= y.size(); ++j) {
                // Length of the common run that ends at these two bytes. It needs only the row
                // before, and since index 0 stays 0 and the rest is overwritten, the swapped rows
                // need no clearing.
                current[j] = x[i - 1] == y[j - 1] ? previous[j - 1] + 1 : 0;
                if (current[j] > best) {
                    best = current[j];
                    x_end = i;
                    y_end = j;
                }
            }
            std::swap(previous, current);
        }
        if (best == 0) continue;
        total += best;
        todo.emplace_back(x.substr(0, x_end - best), y.substr(0, y_end - best));
        todo.emplace_back(x.substr(x_end), y.substr(y_end));
    }
    return total;
}

namespace detail {

// Adds to the counts, so the array must start at zero. The cast keeps bytes above 127 from
// becoming negative indexes where char is signed.
void count_bytes(std::string_view name, std::array<uint32_t, 256>& counts) {
    for (char c : name) ++counts[static_cast<uint8_t>(c)];
}

std::optional<double> similarity_at_least(std::string_view key, std::string_view name,
                                          const std::array<uint32_t, 256>& name_counts, double threshold) {
    const size_t n = name.size(), k = key.size();
    const double d = n + k == 0 ? 1.0 : static_cast<double>(n + k);
    // The common count can't exceed the shorter length: with 10 and 5 bytes the similarity is at
    // most 2 × 5 / 15 = 0.67, so a threshold of 0.8 fails at once. Two empty names get d = 1
    // instead of a division by zero, and a similarity of 0.
    if (threshold > 2.0 * static_cast<double>(std::min(n, k)) / d) return std::nullopt;
    // The bytes both hold, counted with repeats, bound the common count from
    // above; most keys fail here without the quadratic comparison.
    std::array<uint32_t, 256> used{};
    size_t shared = 0;
    for (char c : key) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (used[b] < name_counts[b]) {
            ++used[b];
            ++shared;
        }
    }
    if (2.0 * static_cast<double>(shared) / d < threshold) return std::nullopt;
    const double similarity = 2.0 * static_cast<double>(common_char_count(key, name)) / d;
    if (similarity < threshold) return std::nullopt;
    return similarity;
}

}  // namespace detail

}  // namespace vantrel::domain::library
