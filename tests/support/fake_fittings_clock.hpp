// A monotonic clock for the fittings tests: it stands still unless moved, so
// the fitting data's minute, the owned ships' ten minutes and the killmail
// budget pass at once. Installed for the life of the object.
#pragma once
#include "app/fittings/fittings_clock.hpp"
#include "tests/support/fake_time.hpp"

namespace vantrel::test {

class FakeFittingsClock : public FakeTime {
public:
    FakeFittingsClock();
    ~FakeFittingsClock();

private:
    app::FittingsClock previous_;
};

}  // namespace vantrel::test
