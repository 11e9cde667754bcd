// One request to each kind of the shell's own routes (the health probe, the
// status poll, page memory, the page copies' freshness poll, a static file) with
// the status it answers, for the tests that show these never wait behind pages.
#pragma once
#include <string>
#include <vector>

namespace vantrel::test {

struct InterfaceProbe {
    std::string method, target;
    std::string body;   // sent as application/json when not empty
    int status;
};

const std::vector<InterfaceProbe>& interface_probes();

}  // namespace vantrel::test
