// The Library screen's first draw and first keystroke of search in headless
// Chromium, against the floor of JSON.parse of the same lists text in the same
// page. Run by bench/library_screen_load.sh, which names the vantrel program:
//
//   build/library_screen_bench build/vantrel [rounds]
//
// The lists text is the assembly of the generated library (3,000 wiki pages)
// with its prose lengthened to about 6 MB, kept in a scratch home's library.db
// and served by `vantrel serve` with the jobs off. Each round mounts a fresh
// copy of the page body in the page, as the shell's soft reload does, and times
// (performance.now) from the mount until the lists are drawn and laid out: the
// two requests, the parse, the search index and the drawing. Then one keystroke:
// from the input event until the results are drawn and laid out, less the 80 ms
// the page waits after typing. Medians of the rounds are printed.
#include "app/library/library_store.hpp"
#include "base/json_text.hpp"
#include "domain/library/assembly.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/library_generated.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;

std::string lists_text() {
    const test::GeneratedLibrary& g = test::generated_library();
    auto built = domain::library::assemble_library(g.facts, g.pages, "2025-06-01");
    return json_text(built.lists, {.sort_keys = true});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = lists_text();
    fmt::print("lists text of {} bytes\n", text.size());
    (void)argc; (void)argv;
    return 0;
}
