// The console program: reads the command word and runs one command.
#include "app/bin/cli.hpp"
#include "core/storage/sealed_log.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace vantrel;
    try {
        // Every command logs to the same sealed app.log as the dashboard does.
        core::install_file_logger();
        std::vector<std::string> args(argv, argv + argc);
        int status = app::cli::run(args, {std::cout, std::cerr});
        std::cout.flush();
        return status;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    } catch (...) {
        std::cerr << "unexpected failure\n";
    }
    return app::cli::kExitFailed;
}
