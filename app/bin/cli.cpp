/*
 * Looks up the program's first argument in a fixed table of commands and runs the match with the
 * arguments after it. Before that, run prepares the data folder for the commands that need it; an
 * exception from either step becomes a log entry and a printed error. A command writes to the
 * streams it is given and returns the exit code, which run passes on. The small commands for the
 * jobs, the log, the SDE and unsealing are here too.
 */
#include "app/bin/cli.hpp"

#include "app/bin/character_commands.hpp"
#include "app/bin/finance_commands.hpp"
#include "app/bin/fit_commands.hpp"
#include "app/bin/library_check.hpp"
#include "app/bin/local_commands.hpp"
#include "app/bin/login_commands.hpp"
#include "app/bin/mining_check.hpp"
#include "app/bin/page_times.hpp"
#include "app/bin/pi_commands.hpp"
#include "app/bin/release_commands.hpp"
#include "app/bin/scanner_check.hpp"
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
    {"sign", run_sign, false},
    {"keygen", run_keygen, false},
    {"page-times", run_page_times},
    {"fit-check", run_fit_check},
    {"fit-find", run_fit_find},
    {"library-check", run_library_check},
    {"scanner-check", run_scanner_check},
    {"local-check", run_local_check},
    {"local-pictures", run_local_pictures},
    {"pi-sync", run_pi_sync},
    {"pi-diagnose", run_pi_diagnose},
    {"finance-check", run_finance_check},
    {"networth-check", run_networth_check},
    {"mining-check", run_mining_check},
};

// The names of the dashboard server's background jobs, in the server's order.
constexpr std::string_view kJobNames[] = {
    "library-sync", "warm-pages", "finance-sync", "mining-sync", "overview-check",
    "ice-watch",    "flip-scan",  "industry-scan", "pi-scan",    "pi-sync",
    "pi-restart",   "lp-scan",    "industry-sync", "notifier",   "tracker",
    "gank-feed",    "gank-sweep", "haul-scan",    "update-check", "site-check",
};

// The plain copy holds what was sealed, so it is readable by its owner only,
// also when it replaces an existing file that others could read.
Status write_plain_copy(const std::string& path, std::string_view bytes) {
    // The mode given here counts only when the file is created; O_TRUNC empties an existing file
    // but keeps its mode.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(core::errno_error(errno));
    // The error number is passed in as a value before close runs, because close may change errno.
    auto fail_with = [fd](int err) {
        ::close(fd);
        return std::unexpected(core::errno_error(err));
    };
    // Done before the first byte is written, so an existing file with a wider mode is narrowed
    // while it is still empty.
    if (::fchmod(fd, 0600) != 0) return fail_with(errno);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // An interrupted call that returns -1 has written nothing, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return fail_with(errno);
        }
        // write may take fewer bytes than it is offered: if 4 of 10 are taken, the next round
        // offers the other 6.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // close can report a write error that came late, so its result counts too. fail_with isn't
    // used here because it would close the descriptor a second time.
    if (::close(fd) != 0) return std::unexpected(core::errno_error(errno));
    return ok();
}

}  // namespace

std::span<const Command> command_table() { return kCommands; }

// The first entry is the program's own name, so fewer than two means no word was typed and the
// server is started. The view points into argv, which must outlive it.
std::string_view command_word(std::span<const std::string> argv) {
    return argv.size() < 2 ? std::string_view("serve") : std::string_view(argv[1]);
}

int run(std::span<const std::string> argv, Streams io) {
    const std::string_view word = command_word(argv);
    // subspan(2) is undefined on fewer than two entries, which a call without a word has, so such
    // a call gets empty arguments.
    const Args args = argv.size() > 2 ? argv.subspan(2) : Args{};

    for (const auto& command : kCommands) {
        if (command.word != word) continue;
        try {
            // Files an interrupted conversion left are put back before any command opens a database.
            if (command.reads_data_folder) {
                // Commands listed with `false` skip this step, so `log` and `jobs` still answer
                // when the folder can't be prepared. The step is inside the try, so a throw from
                // it is reported like one from the command.
                auto prepared = core::prepare_data_folder(core::config()->data_dir);
                if (!prepared) return print_error(io, prepared.error().text);
                // These lines are only logged as warnings; the command still runs.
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
    // Reached only when no word matched, since a match returns from inside the loop.
    io.err << unknown_command_text(word) << '\n' << kHelpLine << '\n';
    return kExitUsage;
}

std::span<const std::string_view> job_names() { return kJobNames; }

int run_jobs(Args, Streams io) {
    for (auto name : kJobNames) io.out << name << '\n';
    return kExitOk;
}

int run_log(Args args, Streams io) {
    const uint64_t count = parse_log_count(args);
    // Returns before the log is opened, so asking for no lines succeeds even when the log can't be
    // read.
    if (count == 0) return kExitOk;
    return print_lines(io, core::read_log(core::log_file_path(), static_cast<size_t>(count)));
}

int run_sde(Args args, Streams io) {
    // Each stage and progress text on a line of its own, so a long download shows it is alive.
    auto built = core::update_sde(parse_sde_force(args), [&io](std::string_view text) {
        // Progress goes to the error stream, which leaves only the final build line in the output.
        io.err << text << '\n';
        io.err.flush();
    });
    if (!built) return print_error(io, built.error().text);
    io.out << "SDE build " << *built << '\n';
    return kExitOk;
}

int run_unseal(Args args, Streams io) {
    // Too few arguments print the usage and end with kExitOk, unlike an unknown word, which ends
    // with kExitUsage.
    if (args.size() < 2) return print_usage(io, kUnsealUsage, kExitOk);
    const std::string& file = args[0];
    const std::string& copy = args[1];
    // The whole file is unsealed in memory before the copy is opened, so a failed read leaves an
    // existing file at the target path untouched.
    auto plain = core::read_sealed_file(file);
    if (!plain) return print_error(io, fmt::format("{}: {}", file, plain.error().text));
    if (auto written = write_plain_copy(copy, *plain); !written)
        return print_error(io, fmt::format("{}: {}", file, written.error().text));
    io.out << copy << " written (not encrypted)\n";
    return kExitOk;
}

}  // namespace vantrel::app::cli
