// Named points inside the multi-step file operations (database conversion,
// applying a restore) where a test can make the next step fail, or end the
// process, to prove the user's files stay sound. Production runs no hook.
#pragma once
#include "base/result.hpp"

#include <functional>
#include <string_view>

namespace vantrel::core {

using FaultHook = std::function<Status(std::string_view point)>;

// Tests: installs the hook (an empty one removes it).
void set_fault_hook_for_tests(FaultHook hook);

// Success, unless a test's hook answers this point with an error.
Status fault_point(std::string_view point);

}  // namespace vantrel::core
