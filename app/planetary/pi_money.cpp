#include "app/planetary/pi_money.hpp"

namespace vantrel::app {

std::string render_pi_report(const PiReport&, const PiSettings&) { return {}; }

}  // namespace vantrel::app
