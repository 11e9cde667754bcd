// Regular expressions over text the program did not write, such as wiki pages:
// PCRE2 on UTF-8 with Unicode \d, \s, \b, \w and case folding; a line feed is
// the only line break (so `.` matches "\r"); without (?m) `$` is the very end of
// the text; a stray byte never matches and is never an error; JIT where the
// library has it. A Pattern is a constant: declare it at namespace scope, where
// it compiles on first use, once per process, and is then shared by every thread.
//
// Every walk (find_all, for_each_match, replace, replace_with, split) takes the
// matches left to right without overlap; after an empty match it moves on one
// character. Each match runs under MatchLimits; a match they stop counts as no
// match from there on (a walk ends, a replace keeps the rest of the text as it
// stands) and adds one to pattern_limit_stops().
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct pcre2_real_code_8;

namespace vantrel {

// PCRE2 counts `steps` afresh at each start position, so a search that fails
// from many starts costs up to `steps` at each: a page of "[[" runs before a
// distant "]" is quadratic below the limit. The default lets one attempt run
// over some 50 KB, far more than a link, template, tag or line needs, and
// keeps such a page to seconds. Character-class runs are counted too (patterns
// are compiled without auto-possessification), or [^\]]* would run unseen.
struct MatchLimits {
    uint32_t steps = 50'000;
    uint32_t heap_kib = 32 * 1024;       // the interpreter's backtracking memory
    uint32_t jit_stack_kib = 8 * 1024;   // the JIT matcher's own stack, one per thread
};

// For a pattern whose one match may span a page, a comment or a table: a
// literal and then a lazy (?s).*? scan, which the JIT does not repeat from
// later starts once it has failed, so the larger limit stays linear there.
inline constexpr MatchLimits kPageSpanLimits{.steps = 4'000'000};

// The interpreter alone serves where the library has no JIT, and tests that
// the two engines give the same answers.
enum class PatternEngine : uint8_t { jit_when_available, interpreter };

// Capture groups a pattern may have; "$1" to "$9" name them in a replacement.
inline constexpr size_t kPatternMaxGroups = 9;

// One match: offsets in bytes into the text that was searched, which must
// outlive it.
class Match {
public:
    size_t start() const { return span_[0]; }
    size_t end() const { return span_[1]; }
    std::string_view text() const { return subject_.substr(span_[0], span_[1] - span_[0]); }
    // "" for a group that took no part in the match or that the pattern lacks.
    std::string_view group(size_t n) const;
    bool took_part(size_t n) const;
    std::string_view operator[](size_t n) const { return group(n); }

private:
    friend class Pattern;
    std::string_view subject_;
    // Only the pairs up to groups_ are ever set or read; not clearing the rest
    // keeps a walk over short lines cheap.
    std::array<size_t, 2 * (kPatternMaxGroups + 1)> span_;
    size_t groups_ = 0;
};

class Pattern {
public:
    // `source` must outlive the pattern: in practice a string literal. A source
    // that does not compile, or has more than kPatternMaxGroups groups, ends the
    // program at its first use with the reason: patterns are fixed in the code.
    constexpr explicit Pattern(std::string_view source, MatchLimits limits = {},
                               PatternEngine engine = PatternEngine::jit_when_available)
        : source_(source), limits_(limits), engine_(engine) {}
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    std::string_view source() const { return source_; }

    // The first match that starts at or after byte `from`; the text before
    // `from` still counts for \b, ^ and lookbehind.
    std::optional<Match> find(std::string_view text, size_t from = 0) const;
    bool found_in(std::string_view text) const { return find(text).has_value(); }
    std::vector<Match> find_all(std::string_view text) const;

    // f(const Match&) may return bool: false ends the walk.
    template <class F>
    void for_each_match(std::string_view text, F&& f) const {
        walk(text, &f, [](void* state, const Match& m) {
            auto& fn = *static_cast<std::remove_reference_t<F>*>(state);
            if constexpr (std::is_same_v<decltype(fn(m)), bool>) return fn(m);
            else return fn(m), true;
        });
    }

    // Every match replaced by `with`, in which "$0" to "$9" stand for groups and
    // "$$" for one dollar sign; any other "$" is itself.
    std::string replace(std::string_view text, std::string_view with) const;

    // Every match replaced by what make(const Match&) gives (a text or a view).
    template <class F>
    std::string replace_with(std::string_view text, F&& make) const {
        std::string out;
        size_t copied = 0;
        for_each_match(text, [&](const Match& m) {
            out.append(text, copied, m.start() - copied);
            out += make(m);
            copied = m.end();
        });
        out.append(text, copied);
        return out;
    }

    // The pieces between matches, empty ones included: n matches give n + 1 pieces.
    std::vector<std::string_view> split(std::string_view text) const;

private:
    using Visitor = bool (*)(void* state, const Match& m);
    void walk(std::string_view text, void* state, Visitor visit) const;
    void compile() const;
    // 1 for a match, 0 for none, -1 when a limit or an error stopped it.
    int match_at(std::string_view text, size_t from, bool valid_utf8, Match& m) const;

    std::string_view source_;
    MatchLimits limits_;
    PatternEngine engine_;
    mutable std::once_flag compiled_;
    mutable pcre2_real_code_8* code_ = nullptr;
    // Without JIT the interpreter checks the whole text for bad bytes at every
    // call, which would make a walk quadratic; valid text therefore goes to a
    // second compilation that is told the text is checked.
    mutable pcre2_real_code_8* checked_code_ = nullptr;
    mutable uint32_t groups_ = 0;
};

// How many matches a limit has stopped in this process, for the logs.
uint64_t pattern_limit_stops();

}  // namespace vantrel
