// The ESI test surroundings of EsiTestEnv over a home whose sealing is the test
// sealer (no seal key is made at all). Used by the paging tests.
#pragma once
#include "tests/support/esi_test_env.hpp"

#include <string>

namespace vantrel::test {

class EsiTempHome : public EsiTestEnv {
public:
    explicit EsiTempHome(const std::string& esi_base, const std::string& contact = "pilot@example.com")
        : EsiTestEnv(esi_base, contact, TempHome::Sealing::TestSealer) {}
};

}  // namespace vantrel::test
