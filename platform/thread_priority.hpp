// The calling thread's scheduling priority, in place of SetThreadPriority:
// background workers whose work may wait (the Local model's network passes)
// lower themselves so the watch threads and the dashboard come first.
#pragma once

namespace vantrel::platform {

// The lowest priority for this thread alone (nice 19). False when the system
// refused; callers carry on at the priority they have.
bool lower_this_thread_priority();

}  // namespace vantrel::platform
