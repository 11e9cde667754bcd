// The console program's command line run in this process with the given words
// after "vantrel", and what it answered: the exit status and both streams.
// Header-only.
#pragma once
#include "app/bin/cli.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace vantrel::test {

struct Ran {
    int status;
    std::string out, err;
};

inline Ran run_words(std::vector<std::string> words) {
    words.insert(words.begin(), "vantrel");
    std::ostringstream out, err;
    const int status = app::cli::run(words, app::cli::Streams{out, err});
    return {status, out.str(), err.str()};
}

}  // namespace vantrel::test
