#include "app/bin/cli.hpp"

#include "app/bin/character_commands.hpp"
#include "app/bin/login_commands.hpp"
#include "app/bin/server_control.hpp"

#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/storage/logger.hpp"
#include "core/sde/sde_update.hpp"
#include "core/storage/seal.hpp"
#include "core/storage/sealed_log.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::app::cli {

namespace {

// The command table. A word appears here once its service is built; until
// then it answers as any unknown word does.
const Command kCommands[] = {
    {"serve", run_serve},
    {"stop", run_stop},
    {"chars", run_chars},
    {"scopes", run_scopes, false},
    {"jobs", run_jobs, false},
    {"screens", run_screens, false},
    {"status", run_status},
    {"login", run_login},
    {"set", run_set},
    {"get", run_get},
    {"sde", run_sde},
    {"log", run_log, false},
    {"unseal", run_unseal, false},
};

// The names of the dashboard server's background jobs, in the server's order.
constexpr std::string_view kJobNames[] = {
    "library-sync", "warm-pages", "finance-sync", "mining-sync", "overview-check",
    "ice-watch",    "flip-scan",  "industry-scan", "pi-scan",    "pi-sync",
    "pi-restart",   "lp-scan",    "industry-sync", "notifier",   "tracker",
    "gank-feed",    "gank-sweep", "haul-scan",    "update-check", "site-check",
};

std::unexpected<Error> usage_problem(std::string text) { return fail(std::move(text), kExitUsage); }

// The plain copy holds what was sealed, so it is readable by its owner only,
// also when it replaces an existing file that others could read.
Status write_plain_copy(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(core::errno_error(errno));
    auto fail_with = [fd](int err) {
        ::close(fd);
        return std::unexpected(core::errno_error(err));
    };
    if (::fchmod(fd, 0600) != 0) return fail_with(errno);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail_with(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (::close(fd) != 0) return std::unexpected(core::errno_error(errno));
    return ok();
}

}  // namespace

std::string unknown_command_text(std::string_view word) { return fmt::format("Unknown command '{}'.", word); }
std::string unknown_option_text(std::string_view option) { return fmt::format("Unknown option '{}'.", option); }

std::span<const Command> command_table() { return kCommands; }

std::string_view command_word(std::span<const std::string> argv) {
    return argv.size() < 2 ? std::string_view("serve") : std::string_view(argv[1]);
}

int run(std::span<const std::string> argv, Streams io) {
    const std::string_view word = command_word(argv);
    const Args args = argv.size() > 2 ? argv.subspan(2) : Args{};

    for (const auto& command : kCommands) {
        if (command.word != word) continue;
        try {
            // Files an interrupted conversion left are put back before any command opens a database.
            if (command.reads_data_folder) {
                auto prepared = core::prepare_data_folder(core::config()->data_dir);
                if (!prepared) return print_error(io, prepared.error().text);
                for (const auto& line : *prepared) core::log_warn("vantrel::cli", "{}", line);
            }
            return command.run(args, io);
        } catch (const std::exception& e) {
            core::log_error("vantrel::cli", "{} failed: {}", word, e.what());
            return print_error(io, e.what());
        } catch (...) {
            core::log_error("vantrel::cli", "{} failed with an unknown exception", word);
            return print_error(io, "unexpected failure");
        }
    }
    io.err << unknown_command_text(word) << '\n' << kHelpLine << '\n';
    return kExitUsage;
}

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

std::span<const std::string_view> job_names() { return kJobNames; }

int run_jobs(Args, Streams io) {
    for (auto name : kJobNames) io.out << name << '\n';
    return kExitOk;
}

int run_log(Args args, Streams io) {
    const uint64_t count = parse_log_count(args);
    if (count == 0) return kExitOk;
    return print_lines(io, core::read_log(core::log_file_path(), static_cast<size_t>(count)));
}

int run_sde(Args args, Streams io) {
    // Each stage and progress text on a line of its own, so a long download shows it is alive.
    auto built = core::update_sde(parse_sde_force(args), [&io](std::string_view text) {
        io.err << text << '\n';
        io.err.flush();
    });
    if (!built) return print_error(io, built.error().text);
    io.out << "SDE build " << *built << '\n';
    return kExitOk;
}

int run_unseal(Args args, Streams io) {
    if (args.size() < 2) return print_usage(io, kUnsealUsage, kExitOk);
    const std::string& file = args[0];
    const std::string& copy = args[1];
    auto plain = core::read_sealed_file(file);
    if (!plain) return print_error(io, fmt::format("{}: {}", file, plain.error().text));
    if (auto written = write_plain_copy(copy, *plain); !written)
        return print_error(io, fmt::format("{}: {}", file, written.error().text));
    io.out << copy << " written (not encrypted)\n";
    return kExitOk;
}

}  // namespace vantrel::app::cli
