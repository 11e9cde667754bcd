// The console program: reads the command word and runs one command.
#include "app/bin/cli.hpp"
#include "core/storage/sealed_log.hpp"
#include "app/server/workers.hpp"
#include "core/storage/logger.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace vantrel;
    int status = app::cli::kExitFailed;
    try {
        // Every command logs to the same sealed app.log as the dashboard does.
        core::install_file_logger();
        std::vector<std::string> args(argv, argv + argc);
        status = app::cli::run(args, {std::cout, std::cerr});
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    } catch (...) {
        std::cerr << "unexpected failure\n";
    }
    try {
        app::end_owned_work(std::chrono::steady_clock::now() + app::kShutdownWait);
    } catch (...) {
        // The status of the command stands; the steps log their own failures.
    }
    // No static destructor runs: a thread still running past the wait may be using
    // what they would destroy. So the output is flushed here, by hand.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::quick_exit(status);
}
