// What every console command shares: the output streams and arguments it is
// handed, the exit statuses, the usage texts, the printing conventions and the
// reading of each word's arguments and options. The command table (cli) and the
// command groups (character_commands, server_control) include it.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // the command's own error
inline constexpr int kExitUsage = 2;    // unknown word, unknown option, missing argument

// Only the everyday words are announced; the others work the same way.
inline constexpr std::string_view kHelpLine =
    "Commands: serve, stop, chars, scopes, jobs, screens, status, login, set, get, sde";

inline constexpr std::string_view kSetUsage = "Usage: vantrel set <name> [--account <label>] [--role <key>] [--main]";
inline constexpr std::string_view kGetUsage = "Usage: vantrel get <who> <path> [-p key=value] [--one]";
inline constexpr std::string_view kParamNeedsPair = "-p needs key=value";
inline constexpr std::string_view kSignUsage = "usage: vantrel sign <version> <zip>  (key in VANTREL_SIGNING_KEY)";
inline constexpr std::string_view kFitCheckUsage = "vantrel fit-check <file with an EFT fit> [character id]";
inline constexpr std::string_view kUnsealUsage = "vantrel unseal <file> <copy to write>";
inline constexpr std::string_view kLocalPicturesUsage = "vantrel local-pictures <folder>";

std::string unknown_command_text(std::string_view word);   // "Unknown command '{}'."
std::string unknown_option_text(std::string_view option);  // "Unknown option '{}'."

struct Streams {
    std::ostream& out;
    std::ostream& err;
};

// The arguments that follow the command word.
using Args = std::span<const std::string>;

// A stored text (a pilot's name, an account label) as a console line may carry
// it: invalid UTF-8 replaced by U+FFFD and every control character (C0, DEL, C1)
// removed, so a hand-edited or hostile name cannot move the cursor, recolour the
// terminal or start a line of its own.
std::string console_text(std::string_view stored);

// Output conventions every command follows.
int print_result(Streams io, const Result<std::string>& result);                // "{}\n", or the error
int print_lines(Streams io, const Result<std::vector<std::string>>& result);   // one element per line
int print_report(Streams io, const Result<std::string>& result);                // a report ends its own lines
int print_error(Streams io, std::string_view text);                             // "{}\n" on err, status 1
int print_usage(Streams io, std::string_view text, int status = kExitUsage);    // "{}\n" on err

// Reading arguments. Errors carry the usage text to print and kExitUsage as code.

// `log [N]`: digits with one optional leading "+"; anything else, or a number
// beyond 64 bits, means the default of 100 lines.
inline constexpr uint64_t kDefaultLogLines = 100;
uint64_t parse_log_count(Args args);

struct SetArgs {
    std::string name;
    std::optional<std::string> account;
    std::optional<std::string> role;
    bool main = false;
};
Result<SetArgs> parse_set_args(Args args);

struct LoginArgs {
    std::string account;   // empty when not given
};
LoginArgs parse_login_args(Args args);

struct GetArgs {
    std::string who;
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;   // in the order given, duplicates kept
    bool one_page = false;
};
Result<GetArgs> parse_get_args(Args args);

bool parse_sde_force(Args args);     // any argument exactly "--force"
bool parse_library_now(Args args);   // the first argument exactly "now"

}  // namespace vantrel::app::cli
