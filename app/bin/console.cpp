/*
 * Turns the words after a command into typed requests, and results into terminal text with an exit
 * status. The parsers for set and get are strict and give back an error that holds the text to
 * print; the others pass over what they don't know or fall back to a default. The printing
 * functions send results to out and errors to err, and return the status, so a command can end in
 * a single return. No state is kept between calls.
 */
#include "app/bin/console.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <charconv>

namespace vantrel::app::cli {

namespace {

std::unexpected<Error> usage_problem(std::string text) { return fail_ours(std::move(text), kExitUsage); }

}  // namespace

std::string console_text(std::string_view stored) {
    // The repair comes first, so a C2 byte always has its second byte behind it when the pair test
    // below looks for one.
    const std::string text = utf8_lossy(stored);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the control byte goes: ESC followed by "[31m" leaves "[31m" as plain text. Tabs and
        // line breaks are dropped too.
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080 to U+009F are C2 80 to C2 9F once the text is valid UTF-8.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string unknown_command_text(std::string_view word) { return fmt::format("Unknown command '{}'.", word); }
std::string unknown_option_text(std::string_view option) { return fmt::format("Unknown option '{}'.", option); }

int print_result(Streams io, const Result<std::string>& result) {
    if (!result) return print_error(io, result.error().text);
    io.out << *result << '\n';
    return kExitOk;
}

int print_lines(Streams io, const Result<std::vector<std::string>>& result) {
    if (!result) return print_error(io, result.error().text);
    for (const auto& line : *result) io.out << line << '\n';
    return kExitOk;
}

int print_report(Streams io, const Result<std::string>& result) {
    if (!result) return print_error(io, result.error().text);
    io.out << *result;
    return kExitOk;
}

int print_error(Streams io, std::string_view text) {
    io.err << text << '\n';
    return kExitFailed;
}

int print_usage(Streams io, std::string_view text, int status) {
    io.err << text << '\n';
    return status;
}

uint64_t parse_log_count(Args args) {
    if (args.empty()) return kDefaultLogLines;
    std::string_view text = args[0];
    // One plus only: "+25" gives 25, while "++25" keeps a plus that from_chars refuses and so
    // gives 100. A plain "0" is a valid count and stays 0.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return kDefaultLogLines;
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars takes a leading "-" for signed types only, so digits alone remain.
    if (ec != std::errc{} || end != text.data() + text.size()) return kDefaultLogLines;
    return n;
}

Result<SetArgs> parse_set_args(Args args) {
    if (args.empty()) return usage_problem(std::string(kSetUsage));
    SetArgs out{.name = args[0]};
    // The first argument is the name whatever it looks like, so options are read from the second
    // on. A repeated option keeps its last value.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--main") {
            out.main = true;
        } else if (a == "--account" || a == "--role") {
            // An option with nothing after it counts as not given.
            if (i + 1 >= args.size()) break;
            (a == "--account" ? out.account : out.role) = args[++i];
        } else {
            return usage_problem(unknown_option_text(a));
        }
    }
    return out;
}

LoginArgs parse_login_args(Args args) {
    LoginArgs out;
    // The bound leaves out the last argument, so a closing "--account" without a label is ignored,
    // as are unknown words.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--account") out.account = args[++i];
    }
    return out;
}

Result<GetArgs> parse_get_args(Args args) {
    if (args.size() < 2) return usage_problem(std::string(kGetUsage));
    GetArgs out{.who = args[0], .path = args[1]};
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--one" || a == "--one-page") {
            out.one_page = true;
        } else if (a == "-p" || a == "--param") {
            if (i + 1 >= args.size()) return usage_problem(std::string(kParamNeedsPair));
            const std::string& pair = args[++i];
            // The first "=" splits the pair, so "q=a=b" becomes the key "q" with the value "a=b".
            size_t eq = pair.find('=');
            if (eq == std::string::npos) return usage_problem(std::string(kParamNeedsPair));
            out.params.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        } else {
            return usage_problem(unknown_option_text(a));
        }
    }
    return out;
}

bool parse_sde_force(Args args) {
    for (const auto& a : args)
        if (a == "--force") return true;
    return false;
}

bool parse_library_now(Args args) { return !args.empty() && args[0] == "now"; }

}  // namespace vantrel::app::cli
