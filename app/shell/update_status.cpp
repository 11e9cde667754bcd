#include "app/shell/update_status.hpp"

namespace vantrel::app {

// No release check runs in this build yet, so no newer release is ever known.
std::string update_available_text() { return {}; }

}  // namespace vantrel::app
