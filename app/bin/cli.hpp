// The console program's command line: the table of command words, the choice of
// the command, and the small commands that are a call and a print. vantrel.cpp
// calls run(); each command adds its row. What the commands share is console's.
#pragma once
#include "app/bin/console.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vantrel::app::cli {

// A command runs once with its arguments and returns the exit status.
using Handler = int (*)(Args args, Streams io);

struct Command {
    std::string_view word;   // compared exactly: case matters, no abbreviations
    Handler run;
    bool reads_data_folder = true;   // fails at once when the data folder can't be used
};

// Every word whose service is built, in the table's order.
std::span<const Command> command_table();

// The command word of a command line: the argument after the program's path, or `serve`.
std::string_view command_word(std::span<const std::string> argv);

// The whole command line: argv[0] is the program's own path and is ignored;
// no word means `serve`. Returns the exit status.
int run(std::span<const std::string> argv, Streams io);

// The small commands that are a call and a print.
std::span<const std::string_view> job_names();
int run_jobs(Args args, Streams io);
int run_log(Args args, Streams io);
int run_sde(Args args, Streams io);    // update_sde: "SDE build {}"
int run_unseal(Args args, Streams io);

}  // namespace vantrel::app::cli
