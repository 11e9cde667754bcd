// A fixed-order list of slots that features fill with one function each, run in
// slot order whatever order they were filled in: the star map's follow-ups and the
// warm-up's lookups. A function that throws is logged and the rest still run.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

class OrderedSlots {
public:
    // `what` names the work in the log line of a function that throws.
    OrderedSlots(size_t count, std::string_view what) : slots_(count), what_(what) {}

    // Fills (or with an empty function clears) a slot; gives back what it held.
    std::function<void()> set(size_t slot, std::function<void()> f);

    // Runs the filled slots in order on the calling thread, outside the lock.
    void run_each() const;

private:
    mutable std::mutex mu_;
    std::vector<std::function<void()>> slots_;
    std::string what_;
};

}  // namespace vantrel::app
