/*
 * Compiles each pattern on first use and runs its matches under step, heap and stack limits. find
 * and walk both compile first and then call match_at; walk is the one loop beneath find_all,
 * replace and split. Compiled code is shared between threads and only read once built, while match
 * data and the JIT stack belong to one thread.
 */
#include "base/pattern.hpp"

#include "base/utf8.hpp"

// Must stand before the include: it makes the unsuffixed PCRE2 names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vantrel {

namespace {

std::atomic<uint64_t> limit_stops{0};

// Match data, context and JIT stack of one thread, reused by every pattern it runs.
struct Scratch {
    // Ten pairs of offsets: the whole match and up to nine groups. compile() refuses a pattern
    // with more, so every group's offsets fit here and in Match::span_.
    pcre2_match_data* data = pcre2_match_data_create(kPatternMaxGroups + 1, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack* stack = nullptr;
    uint32_t stack_kib = 0;

    Scratch(const Scratch&) = delete;
    Scratch() = default;
    ~Scratch() {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }

    void use(const MatchLimits& limits) {
        pcre2_set_match_limit(context, limits.steps);
        pcre2_set_heap_limit(context, limits.heap_kib);
        // The stack is rebuilt only when a pattern asks for another size than the last one on this
        // thread. The context keeps a pointer to it, so a new stack must be assigned before the
        // next match.
        if (stack_kib != limits.jit_stack_kib) {
            pcre2_jit_stack_free(stack);
            const size_t max = size_t{limits.jit_stack_kib} * 1024;
            // With the default limit the stack starts at 32 KiB and may grow to 8 MiB; a limit
            // below 32 KiB also lowers the start.
            stack = pcre2_jit_stack_create(std::min<size_t>(32 * 1024, max), max, nullptr);
            stack_kib = limits.jit_stack_kib;
            pcre2_jit_stack_assign(context, nullptr, stack);
        }
    }
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

[[noreturn]] void bad_pattern(std::string_view source, const std::string& why) {
    std::fprintf(stderr, "pattern \"%.*s\" %s\n", static_cast<int>(source.size()), source.data(), why.c_str());
    std::abort();
}

pcre2_code* compile_source(std::string_view source, uint32_t options) {
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (!cc) bad_pattern(source, "has no memory to compile in");
    // Set explicitly, since the library's own default newline is chosen when it is built.
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &at, cc);
    pcre2_compile_context_free(cc);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        bad_pattern(source, "does not compile at offset " + std::to_string(at) + ": " +
                                reinterpret_cast<const char*>(message));
    }
    return code;
}

// Where the next search starts after m: its end, or one character further
// when it was empty, so that the walk always moves.
size_t next_start(std::string_view text, const Match& m) {
    size_t at = m.end();
    if (m.start() != m.end()) return at;
    // One past the end makes match_at answer 0, which ends the walk after an empty match at the
    // end of the text.
    if (at >= text.size()) return at + 1;
    // Skips UTF-8 continuation bytes: an empty match at byte 3, before a two-byte character,
    // continues at byte 5.
    ++at;
    while (at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

}  // namespace

std::string_view Match::group(size_t n) const {
    if (!took_part(n)) return {};
    return subject_.substr(span_[2 * n], span_[2 * n + 1] - span_[2 * n]);
}

// The group number is tested first because entries of span_ past groups_ are never set.
bool Match::took_part(size_t n) const { return n <= groups_ && span_[2 * n] != PCRE2_UNSET; }

Pattern::~Pattern() {
    pcre2_code_free(code_);
    pcre2_code_free(checked_code_);
}

void Pattern::compile() const {
    // Threads that arrive during the first compilation wait here, so none sees code_ or groups_
    // half set.
    std::call_once(compiled_, [this] {
        // Auto-possessification would turn a class run such as [^\]]* into a
        // loop the match limit never sees; without it every step is counted.
        const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NO_AUTO_POSSESS;
        pcre2_code* code = compile_source(source_, options | PCRE2_MATCH_INVALID_UTF);
        uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        if (groups > kPatternMaxGroups) bad_pattern(source_, "has more than nine capture groups");
        groups_ = groups;
        const bool jit = engine_ == PatternEngine::jit_when_available && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        // A non-null checked_code_ thus marks a pattern the interpreter runs; with JIT it stays
        // null, and find and walk skip the UTF-8 scan.
        if (!jit) checked_code_ = compile_source(source_, options);
        code_ = code;
    });
}

int Pattern::match_at(std::string_view text, size_t from, bool valid_utf8, Match& m) const {
    if (from > text.size()) return 0;
    Scratch& s = scratch();
    if (!s.data || !s.context) {   // no memory for them: never match without limits
        limit_stops.fetch_add(1, std::memory_order_relaxed);
        return -1;
    }
    s.use(limits_);
    // The checked compilation may only start at a character boundary.
    const bool boundary = from == text.size() || (static_cast<uint8_t>(text[from]) & 0xC0) != 0x80;
    // PCRE2_NO_UTF_CHECK is undefined on malformed text or a start inside a character, so in those
    // cases code_, which tolerates both, runs instead.
    const bool checked = checked_code_ && valid_utf8 && boundary;
    const int rc = pcre2_match(checked ? checked_code_ : code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               from, checked ? PCRE2_NO_UTF_CHECK : 0, s.data, s.context);
    if (rc == PCRE2_ERROR_NOMATCH) return 0;
    if (rc < 0) {
        // A limit (match, heap, depth or JIT stack) or a lack of memory.
        limit_stops.fetch_add(1, std::memory_order_relaxed);
        return -1;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(s.data);
    m.subject_ = text;
    m.groups_ = groups_;
    // Copied out because the next match on this thread overwrites the scratch data. Two groups
    // make six offsets.
    for (size_t i = 0; i < 2 * (groups_ + 1); ++i) m.span_[i] = ov[i];
    return 1;
}

std::optional<Match> Pattern::find(std::string_view text, size_t from) const {
    compile();
    Match m;
    if (match_at(text, from, checked_code_ && is_valid_utf8(text), m) != 1) return std::nullopt;
    return m;
}

void Pattern::walk(std::string_view text, void* state, Visitor visit) const {
    compile();
    // One check of the text serves every step of the walk.
    const bool valid = checked_code_ && is_valid_utf8(text);
    Match m;
    for (size_t from = 0; match_at(text, from, valid, m) == 1; from = next_start(text, m))
        if (!visit(state, m)) return;
}

std::vector<Match> Pattern::find_all(std::string_view text) const {
    std::vector<Match> out;
    // walk reuses a single Match for all its steps, so each one is kept as a copy.
    for_each_match(text, [&](const Match& m) { out.push_back(m); });
    return out;
}

std::string Pattern::replace(std::string_view text, std::string_view with) const {
    return replace_with(text, [&](const Match& m) {
        std::string out;
        for (size_t i = 0; i < with.size(); ++i) {
            const char c = with[i];
            if (c == '$' && i + 1 < with.size()) {
                const char next = with[i + 1];
                // Only one digit is read: "$12" is group 1 followed by "2", and "$$1" gives the
                // literal text "$1".
                if (next >= '0' && next <= '9') {
                    out += m.group(static_cast<size_t>(next - '0'));
                    ++i;
                    continue;
                }
                if (next == '$') {
                    out += '$';
                    ++i;
                    continue;
                }
            }
            out += c;
        }
        return out;
    });
}

std::vector<std::string_view> Pattern::split(std::string_view text) const {
    std::vector<std::string_view> pieces;
    size_t piece = 0;
    for_each_match(text, [&](const Match& m) {
        pieces.push_back(text.substr(piece, m.start() - piece));
        piece = m.end();
    });
    // The rest after the last match, even when empty: splitting "a,b," at "," gives "a", "b" and
    // "". The pieces are views into `text`.
    pieces.push_back(text.substr(piece));
    return pieces;
}

uint64_t pattern_limit_stops() { return limit_stops.load(std::memory_order_relaxed); }

}  // namespace vantrel
