/*
 * Builds the fixed table of requests once, on first use, and hands out a reference to it, so
 * callers share one list without copying it.
 */
#include "tests/support/interface_probes.hpp"

namespace vantrel::test {

const std::vector<InterfaceProbe>& interface_probes() {
    static const std::vector<InterfaceProbe> probes = {
        {"GET", "/health", "", 200},
        {"GET", "/ui/status", "", 200},
        {"POST", "/ui/remember", R"({"vantrel.tab":"orders"})", 204},
        {"GET", "/snap/fresh?key=market%7C0%7C%7C&built=0", "", 200},
        {"GET", "/static/style.css", "", 200},
    };
    return probes;
}

}  // namespace vantrel::test
