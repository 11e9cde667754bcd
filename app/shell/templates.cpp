/*
 * Compiles template text into a tree of nodes and renders that tree against a JSON context.
 * ShellTemplates::add cuts the source into pieces, parses them and keeps the result under its
 * name; render finds it and walks the tree, appending to one string. Nodes and expressions refer
 * to expressions by index into a table each template owns. Syntax and render errors travel as
 * exceptions and become failed results in add and render, so a template that does not parse is not
 * stored and a page that fails midway is not handed out.
 */
#include "app/shell/templates.hpp"

#include "base/encoding.hpp"
#include "base/assets.hpp"
#include "base/json_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;

// ---------------------------------------------------------------------------
// Compiled form: a tree of nodes whose expressions live in one flat table.

namespace {

// Literal and Name have no operands, Member, Not and Filter use `a` alone, and the rest use `a`
// and `b`.
enum class Op { Literal, Name, Member, Not, And, Or, Eq, Ne, Filter };
enum class FilterKind { Safe, ToJson, UrlEncode };

// Operands are indexes, not pointers, because the table grows during parsing and may move its
// entries. An operand is added before the expression that uses it, so its index is the lower one
// and eval cannot run in a circle.
struct Expr {
    Op op = Op::Literal;
    int a = -1, b = -1;        // operands (indexes into the expression table)
    json::value literal;       // Op::Literal
    std::string name;          // Op::Name and Op::Member
    FilterKind filter = FilterKind::Safe;
    int line = 0;
};

// Declared ahead because a Node holds bodies, which are vectors of Node; std::vector allows an
// element type that is completed later.
struct Node;
using Body = std::vector<Node>;

// One arm of an `if`. The arms stay in source order, and the first that holds is the one rendered,
// so an else arm has to be last.
struct Branch {
    int cond = -1;   // -1 for the else branch
    Body body;
};

// One struct serves all four kinds, and only the fields marked for a kind carry meaning. `line` is
// where the piece starts, for error messages.
struct Node {
    enum class Kind { Text, Output, If, For } kind = Kind::Text;
    std::string text;               // Text
    int expr = -1;                  // Output, and the list of For
    std::vector<Branch> branches;   // If
    std::string var;                // For
    Body body;                      // For
    int line = 0;
};

}  // namespace

// The indexes in `body` mean something only together with this `exprs`, so the two must not be
// separated or the table reordered.
struct CompiledTemplate {
    std::string name;
    std::vector<Expr> exprs;
    Body body;
};

namespace {

// ---------------------------------------------------------------------------
// Escaping

constexpr std::string_view escape_for(char c) {
    // An empty answer means the character is copied as it is. Both kinds of quotes are replaced,
    // so a printed text cannot end a quoted attribute value. Bytes of multibyte UTF-8 characters
    // pass through, since only ASCII is matched.
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\'': return "&#x27;";
        case '/': return "&#x2f;";
        default: return {};
    }
}

}  // namespace

void append_template_escaped(std::string& out, std::string_view text) {
    // `run` is the start of the stretch not yet copied, so plain text is appended in blocks. For
    // "a<b" the loop appends "a" and "&lt;" and sets `run` to 2, which leaves "b" for the end.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string_view rep = escape_for(text[i]);
        if (rep.empty()) continue;
        out.append(text.data() + run, i - run);
        out.append(rep);
        run = i + 1;
    }
    // Copies what follows the last replacement, which is the whole text when nothing was replaced.
    out.append(text.data() + run, text.size() - run);
}

std::string template_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    append_template_escaped(out, text);
    return out;
}

std::string template_json(const json::value& value) {
    std::string raw = json_text(value, {.sort_keys = true});
    std::string out;
    out.reserve(raw.size() + 32);
    for (char c : raw) {
        // These three can only stand inside JSON strings, where \u escapes mean the same.
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

namespace {

// ---------------------------------------------------------------------------
// Parsing

struct SyntaxError {
    // The message without template name or line; ShellTemplates::add appends both.
    std::string text;
    int line;
};

// Words such as `and` and `in` are lexed as Name, and the parser knows them by their text. That is
// why they can still be member names after a dot.
enum class Tok { End, Name, String, Int, Dot, Pipe, LParen, RParen, Eq, Ne };

// `text` is filled for Name and String, with the escapes of a String already resolved; `number`
// counts only for Int.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    int64_t number = 0;
};

// Plain ASCII ranges, so the result does not depend on the locale and a negative char is simply no
// match.
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string describe(const Token& t) {
    switch (t.kind) {
        case Tok::End: return "end of expression";
        case Tok::Name: return "`" + t.text + "`";
        case Tok::String: return "a text";
        case Tok::Int: return "a number";
        case Tok::Dot: return "`.`";
        case Tok::Pipe: return "`|`";
        case Tok::LParen: return "`(`";
        case Tok::RParen: return "`)`";
        case Tok::Eq: return "`==`";
        case Tok::Ne: return "`!=`";
    }
    return "?";
}

// Turns the inside of one piece into tokens. No End token is added, since ExprParser::peek
// supplies it. `line` is the line the piece starts on, so an error further down a long piece still
// names its first line.
std::vector<Token> lex(std::string_view src, int line) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < src.size()) {
        char c = src[i];
        if (is_space(c)) {
            ++i;
        } else if (is_name_start(c)) {
            size_t start = i;
            while (i < src.size() && is_name_char(src[i])) ++i;
            out.push_back({Tok::Name, std::string(src.substr(start, i - start))});
        } else if (c >= '0' && c <= '9') {
            size_t start = i;
            while (i < src.size() && src[i] >= '0' && src[i] <= '9') ++i;
            Token t{Tok::Int};
            // A number above 9223372036854775807 is refused instead of wrapping. There is no sign
            // or fraction: "-5" fails at the '-', and "1.5" becomes Int, Dot, Int, which the
            // parser rejects.
            auto [p, ec] = std::from_chars(src.data() + start, src.data() + i, t.number);
            if (ec != std::errc()) throw SyntaxError{"number out of range", line};
            out.push_back(std::move(t));
        } else if (c == '"' || c == '\'') {
            const char quote = c;
            std::string text;
            ++i;
            bool closed = false;
            while (i < src.size()) {
                char d = src[i++];
                if (d == quote) {
                    closed = true;
                    break;
                }
                // A backslash takes the next character with it, so an escaped quote does not end
                // the text. A backslash at the very end is kept as a character, and the text is
                // then reported as unterminated.
                if (d == '\\' && i < src.size()) {
                    char e = src[i++];
                    switch (e) {
                        case 'n': text.push_back('\n'); break;
                        case 't': text.push_back('\t'); break;
                        // Any other character stands for itself, which covers the backslash and
                        // both quotes.
                        default: text.push_back(e);
                    }
                } else {
                    text.push_back(d);
                }
            }
            if (!closed) throw SyntaxError{"unterminated text", line};
            out.push_back({Tok::String, std::move(text)});
        } else if (c == '.') {
            out.push_back({Tok::Dot});
            ++i;
        } else if (c == '|') {
            out.push_back({Tok::Pipe});
            ++i;
        } else if (c == '(') {
            out.push_back({Tok::LParen});
            ++i;
        } else if (c == ')') {
            out.push_back({Tok::RParen});
            ++i;
        } else if ((c == '=' || c == '!') && i + 1 < src.size() && src[i + 1] == '=') {
            out.push_back({c == '=' ? Tok::Eq : Tok::Ne});
            i += 2;
        } else {
            // A single `=` or `!` ends up here too, as do commas, brackets and arithmetic signs.
            throw SyntaxError{fmt::format("unexpected character `{}`", c), line};
        }
    }
    return out;
}

// Recursive descent with one method for each level of binding, from loosest to tightest: or, and,
// not, comparison, filter, then primary with its members. `a | urlencode == b and not c` is read
// as `((a | urlencode) == b) and (not c)`. Each level returns the index of the expression it added
// last.
class ExprParser {
public:
    ExprParser(std::vector<Expr>& exprs, std::vector<Token> tokens, int line)
        : exprs_(exprs), toks_(std::move(tokens)), line_(line) {}

    // Every token must be used up, so `a b` fails instead of dropping `b`. An empty expression
    // fails in parse_primary.
    int parse_all() {
        int e = parse_or();
        if (peek().kind != Tok::End) fail_at("unexpected " + describe(peek()));
        return e;
    }

    // For `for name in expr`: the loop's name, then the keyword.
    std::string take_name() {
        if (peek().kind != Tok::Name) fail_at("expected a name, found " + describe(peek()));
        return toks_[pos_++].text;
    }
    void expect_keyword(std::string_view word) {
        if (peek().kind != Tok::Name || peek().text != word)
            fail_at(fmt::format("expected `{}`, found {}", word, describe(peek())));
        ++pos_;
    }

private:
    // Marked noreturn so that callers may leave a variable unset on the failing path, as `kind`
    // and `e` are below.
    [[noreturn]] void fail_at(std::string text) const { throw SyntaxError{std::move(text), line_}; }

    // Past the last token this gives a static End token, so callers need no bounds check. The
    // reference stays good while `pos_` moves, because the token list does not change after
    // construction.
    const Token& peek() const {
        static const Token end{};
        return pos_ < toks_.size() ? toks_[pos_] : end;
    }
    bool at_keyword(std::string_view word) const { return peek().kind == Tok::Name && peek().text == word; }

    int add(Expr e) {
        e.line = line_;
        exprs_.push_back(std::move(e));
        return static_cast<int>(exprs_.size() - 1);
    }

    int parse_or() {
        int left = parse_and();
        while (at_keyword("or")) {
            ++pos_;
            // The right side is parsed, and its entries added, before this entry is. The loop
            // groups from the left: `a or b or c` is `(a or b) or c`.
            left = add({.op = Op::Or, .a = left, .b = parse_and()});
        }
        return left;
    }
    int parse_and() {
        int left = parse_not();
        while (at_keyword("and")) {
            ++pos_;
            left = add({.op = Op::And, .a = left, .b = parse_not()});
        }
        return left;
    }
    int parse_not() {
        if (at_keyword("not")) {
            ++pos_;
            // Calling itself allows `not not x`. As `not` binds looser than a comparison, `not a
            // == b` means `not (a == b)`.
            return add({.op = Op::Not, .a = parse_not()});
        }
        return parse_compare();
    }
    // Takes one comparison at most. In `a == b == c` the second `==` is left over and the caller
    // reports it.
    int parse_compare() {
        int left = parse_filtered();
        if (peek().kind == Tok::Eq || peek().kind == Tok::Ne) {
            Op op = peek().kind == Tok::Eq ? Op::Eq : Op::Ne;
            ++pos_;
            left = add({.op = op, .a = left, .b = parse_filtered()});
        }
        return left;
    }
    // Filters apply from left to right and bind tighter than a comparison, so `a == b | urlencode`
    // encodes `b` alone.
    int parse_filtered() {
        int e = parse_primary();
        while (peek().kind == Tok::Pipe) {
            ++pos_;
            if (peek().kind != Tok::Name) fail_at("expected a filter name, found " + describe(peek()));
            const std::string& f = toks_[pos_++].text;
            FilterKind kind;
            if (f == "safe") kind = FilterKind::Safe;
            else if (f == "tojson") kind = FilterKind::ToJson;
            else if (f == "urlencode") kind = FilterKind::UrlEncode;
            else fail_at("unknown filter `" + f + "`");
            e = add({.op = Op::Filter, .a = e, .filter = kind});
        }
        return e;
    }
    int parse_primary() {
        const Token& t = peek();
        int e;
        switch (t.kind) {
            case Tok::String:
                e = add({.op = Op::Literal, .literal = json::string(t.text)});
                ++pos_;
                break;
            case Tok::Int:
                e = add({.op = Op::Literal, .literal = t.number});
                ++pos_;
                break;
            // Parentheses add no entry of their own; the grouping shows only in which index is
            // returned.
            case Tok::LParen:
                ++pos_;
                e = parse_or();
                if (peek().kind != Tok::RParen) fail_at("expected `)`, found " + describe(peek()));
                ++pos_;
                break;
            case Tok::Name:
                // These words are taken before names, so a context entry called `true` or `none`
                // cannot be reached.
                if (t.text == "true" || t.text == "True") e = add({.op = Op::Literal, .literal = true});
                else if (t.text == "false" || t.text == "False") e = add({.op = Op::Literal, .literal = false});
                else if (t.text == "none" || t.text == "None") e = add({.op = Op::Literal, .literal = nullptr});
                else if (t.text == "and" || t.text == "or" || t.text == "not" || t.text == "in")
                    fail_at("unexpected `" + t.text + "`");
                else e = add({.op = Op::Name, .name = t.text});
                ++pos_;
                break;
            default:
                fail_at("unexpected " + describe(t));
        }
        // Members follow any primary, so `(a or b).c` works, and they are taken before a filter:
        // `a.b | safe` filters the member.
        while (peek().kind == Tok::Dot) {
            ++pos_;
            if (peek().kind != Tok::Name) fail_at("expected a member name after `.`, found " + describe(peek()));
            e = add({.op = Op::Member, .a = e, .name = toks_[pos_++].text});
        }
        return e;
    }

    // The template's own table, filled in turn by the parser of each piece, so the indexes run on
    // through the whole template.
    std::vector<Expr>& exprs_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int line_;
};

// One delimited piece of the source: its kind, inner text and line.
struct Piece {
    // `text` views the source, which must therefore live until parsing ends. The parsers copy what
    // they keep.
    enum class Kind { Text, Output, Statement } kind;
    std::string_view text;
    int line;
};

int count_lines(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}
std::string_view trim_start(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return s;
}

std::vector<Piece> split_source(std::string_view src) {
    std::vector<Piece> pieces;
    int line = 1;
    bool trim_next = false;
    size_t i = 0;
    while (i <= src.size()) {
        size_t open = src.find('{', i);
        // A brace not followed by '{', '%' or '#' is plain text, which lets CSS and scripts stand
        // in a template unquoted.
        while (open != std::string_view::npos && open + 1 < src.size() && src[open + 1] != '{' &&
               src[open + 1] != '%' && src[open + 1] != '#')
            open = src.find('{', open + 1);
        // A '{' as the last character cannot open anything. Without this check the read of
        // `src[open + 1]` below would go past the text.
        if (open != std::string_view::npos && open + 1 >= src.size()) open = std::string_view::npos;

        std::string_view text = src.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i);
        // Kept before counting, because `line` then moves on to where the delimiter stands.
        const int text_line = line;
        line += count_lines(text);
        if (open == std::string_view::npos) {
            if (trim_next) text = trim_start(text);
            if (!text.empty()) pieces.push_back({Piece::Kind::Text, text, text_line});
            break;
        }
        const char kind = src[open + 1];
        const std::string_view close = kind == '{' ? "}}" : kind == '%' ? "%}" : "#}";
        size_t inner_start = open + 2;
        const bool trim_before = inner_start < src.size() && src[inner_start] == '-';
        if (trim_before) ++inner_start;
        // The first closing pair ends the piece, even inside quotes, so a quoted text in a
        // template cannot contain it.
        size_t end = src.find(close, inner_start);
        if (end == std::string_view::npos)
            throw SyntaxError{kind == '#' ? "unterminated comment" : fmt::format("missing `{}`", close), line};
        size_t inner_end = end;
        // The length test keeps the single '-' of `{{-}}` from being counted for both sides.
        const bool trim_after = inner_end > inner_start && src[inner_end - 1] == '-';
        if (trim_after) --inner_end;

        // Both trims can hit the same text, from the piece before and the one after. Text that was
        // only white space then vanishes.
        if (trim_next) text = trim_start(text);
        if (trim_before) text = trim_end(text);
        if (!text.empty()) pieces.push_back({Piece::Kind::Text, text, text_line});

        std::string_view inner = src.substr(inner_start, inner_end - inner_start);
        // A comment leaves no piece, but its lines are still counted and its '-' marks still trim.
        if (kind != '#')
            pieces.push_back({kind == '{' ? Piece::Kind::Output : Piece::Kind::Statement, inner, line});
        line += count_lines(src.substr(open, end + 2 - open));
        trim_next = trim_after;
        i = end + 2;
    }
    return pieces;
}

// Walks the flat list of pieces with one shared position. A block statement calls parse_body for
// its inside, which continues where the outer call stopped, so nesting in the template becomes
// nesting of calls.
class TemplateParser {
public:
    TemplateParser(CompiledTemplate& out, std::vector<Piece> pieces) : out_(out), pieces_(std::move(pieces)) {}

    void parse() {
        // The outermost body has no stop words, so a stray `endif` or `endfor` is refused inside
        // parse_body.
        std::string_view stop = parse_body(out_.body, {});
        if (!stop.empty()) throw SyntaxError{fmt::format("unexpected `{}`", stop), pieces_[pos_ - 1].line};
    }

private:
    // Parses nodes into `body` until a statement whose keyword is in `stops` (returned,
    // with the piece consumed) or the end of the source (returns empty).
    std::string_view parse_body(Body& body, std::initializer_list<std::string_view> stops) {
        while (pos_ < pieces_.size()) {
            const Piece& p = pieces_[pos_++];
            if (p.kind == Piece::Kind::Text) {
                // Texts on either side of a comment arrive as two pieces and are joined into one
                // node here.
                if (!body.empty() && body.back().kind == Node::Kind::Text) body.back().text.append(p.text);
                else body.push_back({.kind = Node::Kind::Text, .text = std::string(p.text), .line = p.line});
                continue;
            }
            if (p.kind == Piece::Kind::Output) {
                ExprParser ep(out_.exprs, lex(p.text, p.line), p.line);
                body.push_back({.kind = Node::Kind::Output, .expr = ep.parse_all(), .line = p.line});
                continue;
            }
            std::string_view stmt = trim_start(trim_end(p.text));
            // The keyword is the leading run of name characters, so `if(x)` works as well as `if
            // x`.
            size_t word_end = 0;
            while (word_end < stmt.size() && is_name_char(stmt[word_end])) ++word_end;
            std::string_view word = stmt.substr(0, word_end);
            std::string_view rest = stmt.substr(word_end);
            // Set before the stop words are tested, because parse_if and parse_for read the
            // closing statement through it once this returns. Nested blocks change it on the way,
            // so it is only good right after the return.
            current_ = pos_ - 1;
            for (auto s : stops)
                if (word == s) return word;
            if (word == "if") {
                body.push_back(parse_if(rest, p.line));
            } else if (word == "for") {
                body.push_back(parse_for(rest, p.line));
            } else if (word.empty()) {
                throw SyntaxError{"empty statement", p.line};
            } else if (word == "elif" || word == "else" || word == "endif" || word == "endfor") {
                // Reached when one of these words does not belong to the innermost open block,
                // such as `endfor` inside an `if`.
                throw SyntaxError{fmt::format("unexpected `{}`", word), p.line};
            } else {
                throw SyntaxError{fmt::format("unknown statement `{}`", word), p.line};
            }
        }
        return {};
    }

    void expect_empty(std::string_view rest, std::string_view word, int line) {
        if (!trim_start(rest).empty()) throw SyntaxError{fmt::format("`{}` takes nothing after it", word), line};
    }

    Node parse_if(std::string_view cond_text, int line) {
        Node node{.kind = Node::Kind::If, .line = line};
        int cond = ExprParser(out_.exprs, lex(cond_text, line), line).parse_all();
        // Each round parses one arm, and the word that stopped it decides what follows. `if a`,
        // `elif b`, `else`, `endif` gives three branches: the conditions a and b, then -1.
        while (true) {
            Branch br{.cond = cond};
            std::string_view stop = parse_body(br.body, {"elif", "else", "endif"});
            node.branches.push_back(std::move(br));
            // Reports the line of the opening `if`, since the end of the source would say little
            // about which block is open.
            if (stop.empty()) throw SyntaxError{"unexpected end of template, expected `endif`", line};
            const Piece& p = pieces_[current_];
            std::string_view stmt = trim_start(trim_end(p.text));
            std::string_view rest = stmt.substr(stop.size());
            if (stop == "endif") {
                expect_empty(rest, stop, p.line);
                return node;
            }
            if (stop == "else") {
                expect_empty(rest, stop, p.line);
                Branch last{.cond = -1};
                // `elif` and `else` are stop words here only so that the error can say they came
                // after `else`.
                std::string_view end = parse_body(last.body, {"endif", "elif", "else"});
                if (end.empty()) throw SyntaxError{"unexpected end of template, expected `endif`", line};
                if (end != "endif")
                    throw SyntaxError{fmt::format("unexpected `{}` after `else`", end), pieces_[current_].line};
                expect_empty(trim_start(trim_end(pieces_[current_].text)).substr(end.size()), end,
                             pieces_[current_].line);
                node.branches.push_back(std::move(last));
                return node;
            }
            // The condition after `elif` becomes that of the next round's branch.
            cond = ExprParser(out_.exprs, lex(rest, p.line), p.line).parse_all();
        }
    }

    // Reads the head in fixed order: one name, `in`, then the list expression. The body may end
    // only with `endfor`; there is no else arm.
    Node parse_for(std::string_view head, int line) {
        Node node{.kind = Node::Kind::For, .line = line};
        ExprParser ep(out_.exprs, lex(head, line), line);
        node.var = ep.take_name();
        ep.expect_keyword("in");
        node.expr = ep.parse_all();
        std::string_view stop = parse_body(node.body, {"endfor"});
        if (stop.empty()) throw SyntaxError{"unexpected end of template, expected `endfor`", line};
        expect_empty(trim_start(trim_end(pieces_[current_].text)).substr(stop.size()), stop, pieces_[current_].line);
        return node;
    }

    CompiledTemplate& out_;
    std::vector<Piece> pieces_;
    size_t pos_ = 0;
    size_t current_ = 0;   // the statement piece that parse_body last stopped at
};

// ---------------------------------------------------------------------------
// Rendering

struct RenderError {
    // Thrown while evaluating or printing; ShellTemplates::render adds the template name and line.
    std::string text;
    int line;
};

// A value during evaluation: a reference into the context or the template, or a
// text made by a filter. Neither means undefined.
struct Val {
    // Borrowed from the context, from a literal in the template or from the two constants below,
    // all of which outlive the evaluation.
    const json::value* ref = nullptr;
    std::optional<std::string> text;
    // Print without escaping. The mark passes through `and` and `or` with the operand, but a
    // member read from the value starts without it.
    bool safe = false;

    bool undefined() const { return !ref && !text; }
};

// Results of `not` and of comparisons point at these, since a Val refers to a JSON value and does
// not hold one.
const json::value kTrue = true;
const json::value kFalse = false;

// Undefined, none, false, zero and empty texts, lists and maps count as false. The text "0" counts
// as true.
bool truthy(const Val& v) {
    if (v.text) return !v.text->empty();
    if (!v.ref) return false;
    const json::value& j = *v.ref;
    switch (j.kind()) {
        case json::kind::null: return false;
        case json::kind::bool_: return j.get_bool();
        case json::kind::int64: return j.get_int64() != 0;
        case json::kind::uint64: return j.get_uint64() != 0;
        case json::kind::double_: return j.get_double() != 0.0;
        case json::kind::string: return !j.get_string().empty();
        case json::kind::array: return !j.get_array().empty();
        case json::kind::object: return !j.get_object().empty();
    }
    return false;
}

// Treats a filter's text and a JSON string alike. The view may point into `v` itself, so `v` must
// outlive it.
std::optional<std::string_view> as_text(const Val& v) {
    if (v.text) return std::string_view(*v.text);
    if (v.ref && v.ref->is_string()) return std::string_view(v.ref->get_string());
    return std::nullopt;
}

bool numbers_equal(const json::value& a, const json::value& b) {
    // With a double on either side both are compared as doubles, so 1 equals 1.0, while integers
    // beyond 2^53 may be rounded first.
    if (a.is_double() || b.is_double()) return a.to_number<double>() == b.to_number<double>();
    if (a.is_int64() && b.is_int64()) return a.get_int64() == b.get_int64();
    if (a.is_uint64() && b.is_uint64()) return a.get_uint64() == b.get_uint64();
    // One side is signed and the other unsigned here. The sign is tested first because -1 cast to
    // unsigned would equal 18446744073709551615.
    const int64_t s = a.is_int64() ? a.get_int64() : b.get_int64();
    const uint64_t u = a.is_uint64() ? a.get_uint64() : b.get_uint64();
    return s >= 0 && static_cast<uint64_t>(s) == u;
}

bool equal(const Val& x, const Val& y) {
    // Two undefined values are equal, but undefined does not equal none.
    if (x.undefined() || y.undefined()) return x.undefined() && y.undefined();
    auto tx = as_text(x), ty = as_text(y);
    // A text equals only a text, so "1" is not 1. Past this line both values have a `ref`, which
    // makes the dereferences valid.
    if (tx || ty) return tx && ty && *tx == *ty;
    const json::value& a = *x.ref;
    const json::value& b = *y.ref;
    if (a.is_number() && b.is_number()) return numbers_equal(a, b);
    return a == b;
}

std::string_view kind_name(const Val& v) {
    if (v.undefined()) return "an undefined value";
    if (v.text) return "a text";
    switch (v.ref->kind()) {
        case json::kind::null: return "none";
        case json::kind::bool_: return "a boolean";
        case json::kind::int64:
        case json::kind::uint64:
        case json::kind::double_: return "a number";
        case json::kind::string: return "a text";
        case json::kind::array: return "a list";
        case json::kind::object: return "a map";
    }
    return "a value";
}

// Appends the output of one tree to `out_`. It keeps references only, so the template, context and
// string must outlive it.
class Renderer {
public:
    Renderer(const CompiledTemplate& t, const TemplateContext& ctx, std::string& out) : t_(t), ctx_(ctx), out_(out) {}

    void run(const Body& body) {
        for (const Node& n : body) {
            switch (n.kind) {
                case Node::Kind::Text: out_.append(n.text); break;
                case Node::Kind::Output: print(eval(n.expr), n.line); break;
                case Node::Kind::If:
                    for (const Branch& br : n.branches) {
                        // A negative condition is tested first because eval would use it as an
                        // index. Arms after the one taken are not evaluated, so an error in their
                        // conditions does not show.
                        if (br.cond < 0 || truthy(eval(br.cond))) {
                            run(br.body);
                            break;
                        }
                    }
                    break;
                case Node::Kind::For: loop(n); break;
            }
        }
    }

private:
    void loop(const Node& n) {
        Val list = eval(n.expr);
        // An undefined list renders nothing, whereas none, a text or a map is an error.
        if (list.undefined()) return;
        if (list.text || !list.ref->is_array())
            throw RenderError{fmt::format("cannot loop over {}", kind_name(list)), n.line};
        for (const json::value& item : list.ref->get_array()) {
            // The name is pushed after the list was evaluated, so `for x in x` reads the outer
            // `x`. Each item gets a scope of its own, removed before the next.
            scopes_.emplace_back(n.var, &item);
            run(n.body);
            scopes_.pop_back();
        }
    }

    void print(const Val& v, int line) {
        if (v.text) {
            if (v.safe) out_.append(*v.text);
            else append_template_escaped(out_, *v.text);
            return;
        }
        // Undefined and none print nothing; a list or map is an error.
        if (!v.ref) return;
        const json::value& j = *v.ref;
        // The longest 64-bit integer takes 20 characters, so to_chars cannot run out of room and
        // its error code needs no check.
        char buf[32];
        switch (j.kind()) {
            case json::kind::null: return;
            case json::kind::bool_: out_.append(j.get_bool() ? "true" : "false"); return;
            case json::kind::int64: {
                auto r = std::to_chars(buf, buf + sizeof buf, j.get_int64());
                out_.append(buf, r.ptr);
                return;
            }
            case json::kind::uint64: {
                auto r = std::to_chars(buf, buf + sizeof buf, j.get_uint64());
                out_.append(buf, r.ptr);
                return;
            }
            case json::kind::double_: out_.append(json_double_text(j.get_double())); return;
            case json::kind::string:
                if (v.safe) out_.append(j.get_string());
                else append_template_escaped(out_, j.get_string());
                return;
            case json::kind::array:
            case json::kind::object:
                throw RenderError{fmt::format("cannot print {}", kind_name(v)), line};
        }
    }

    Val lookup(std::string_view name) const {
        // Searches from the innermost loop outwards and then the context, so a loop name hides an
        // outer one. An unknown name is undefined, not an error.
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
            if (it->first == name) return {.ref = it->second};
        if (auto it = ctx_.find(name); it != ctx_.end()) return {.ref = &it->value()};
        return {};
    }

    Val eval(int index) {
        const Expr& e = t_.exprs[static_cast<size_t>(index)];
        switch (e.op) {
            case Op::Literal: return {.ref = &e.literal};
            case Op::Name: return lookup(e.name);
            case Op::Member: {
                Val base = eval(e.a);
                // A missing member is undefined, but asking that result for a member fails: if `a`
                // is a map without `b`, `a.b` prints nothing and `a.b.c` stops the page.
                if (base.undefined() || (base.ref && base.ref->is_null()))
                    throw RenderError{fmt::format("{} has no member `{}`", kind_name(base), e.name), e.line};
                if (!base.ref || !base.ref->is_object()) return {};
                const json::object& o = base.ref->get_object();
                if (auto it = o.find(e.name); it != o.end()) return {.ref = &it->value()};
                return {};
            }
            case Op::Not: return {.ref = truthy(eval(e.a)) ? &kFalse : &kTrue};
            case Op::And: {
                Val left = eval(e.a);
                // Gives back an operand, not a boolean, and skips the right side when the left is
                // false. `user and user.name` therefore does not fail when `user` is undefined.
                return truthy(left) ? eval(e.b) : left;
            }
            case Op::Or: {
                Val left = eval(e.a);
                // Likewise gives an operand, so `name or "unknown"` supplies a default for a
                // missing or empty name.
                return truthy(left) ? left : eval(e.b);
            }
            case Op::Eq: return {.ref = equal(eval(e.a), eval(e.b)) ? &kTrue : &kFalse};
            case Op::Ne: return {.ref = equal(eval(e.a), eval(e.b)) ? &kFalse : &kTrue};
            case Op::Filter: return apply(e, eval(e.a));
        }
        return {};
    }

    Val apply(const Expr& e, Val v) {
        switch (e.filter) {
            case FilterKind::Safe:
                v.safe = true;
                return v;
            case FilterKind::ToJson: {
                // Only undefined is refused; none is written as null.
                if (v.undefined())
                    throw RenderError{"cannot write an undefined value as JSON", e.line};
                // A text made by an earlier filter is written as a JSON string. The result is
                // marked safe because escaping its quotes as HTML would spoil it as JSON.
                std::string text = v.text ? template_json(json::string(*v.text)) : template_json(*v.ref);
                return {.text = std::move(text), .safe = true};
            }
            case FilterKind::UrlEncode: {
                // The result is not marked safe, so print still escapes it for HTML.
                if (auto t = as_text(v)) return {.text = url_encode(*t)};
                if (v.undefined() || v.ref->is_null()) return {.text = std::string()};
                if (v.ref->is_number() || v.ref->is_bool()) {
                    std::string printed;
                    // A second renderer writes the number or boolean into a local string, so it is
                    // encoded exactly as it would be printed. It needs no scopes, since the value
                    // is already evaluated.
                    Renderer r(t_, ctx_, printed);
                    r.print(v, e.line);
                    return {.text = url_encode(printed)};
                }
                throw RenderError{fmt::format("cannot URL-encode {}", kind_name(v)), e.line};
            }
        }
        return v;
    }

    const CompiledTemplate& t_;
    const TemplateContext& ctx_;
    std::string& out_;
    // Open loops, innermost last. The names view Node::var and the pointers lead into the lists
    // being looped over.
    std::vector<std::pair<std::string_view, const json::value*>> scopes_;
};

}  // namespace

// ---------------------------------------------------------------------------

ShellTemplates::ShellTemplates() = default;
// Defaulted below the definition of CompiledTemplate, because destroying a unique_ptr to it needs
// the complete type.
ShellTemplates::~ShellTemplates() = default;
ShellTemplates::ShellTemplates(ShellTemplates&&) noexcept = default;
ShellTemplates& ShellTemplates::operator=(ShellTemplates&&) noexcept = default;

Status ShellTemplates::add(std::string name, std::string_view source) {
    auto compiled = std::make_unique<CompiledTemplate>();
    compiled->name = name;
    try {
        TemplateParser(*compiled, split_source(source)).parse();
    } catch (const SyntaxError& e) {
        return fail(fmt::format("{} ({} line {})", e.text, name, e.line));
    }
    // `name` is moved from only here, after its last use in the error message and in the copy kept
    // for render errors.
    templates_.insert_or_assign(std::move(name), std::move(compiled));
    return ok();
}

bool ShellTemplates::has(std::string_view name) const { return templates_.find(name) != templates_.end(); }

Result<std::string> ShellTemplates::render(std::string_view name, const TemplateContext& context) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) return fail(fmt::format("template `{}` not found", name));
    const CompiledTemplate& t = *it->second;
    // The template's own text and the texts it prints, mostly the page's content:
    // room for all of it at once, so a large page is not copied again as it grows.
    size_t texts = 0;
    for (const auto& member : context)
        if (member.value().is_string()) texts += member.value().get_string().size();
    std::string out;
    // An estimate, not a limit: nested texts are not counted and escaping lengthens some, in which
    // case the string simply grows.
    out.reserve(16 * 1024 + texts);
    try {
        Renderer(t, context, out).run(t.body);
    } catch (const RenderError& e) {
        // What was rendered up to the error is dropped with `out`.
        return fail(fmt::format("{} ({} line {})", e.text, t.name, e.line));
    }
    return out;
}

// Each call looks up and parses the template anew. The set is handed out as const, so holders can
// share it and render from it but not add to it.
Result<std::shared_ptr<const ShellTemplates>> load_shell_templates() {
    auto source = assets::find(kShellTemplateName);
    if (!source) return fail(fmt::format("shell template: template `{}` not found", kShellTemplateName));
    auto env = std::make_shared<ShellTemplates>();
    if (auto added = env->add(std::string(kShellTemplateName), *source); !added)
        return fail("shell template: " + added.error().text);
    return std::shared_ptr<const ShellTemplates>(std::move(env));
}

}  // namespace vantrel::app
