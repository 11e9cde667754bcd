// For the benchmark programs that report allocations: replaces the global
// operator new and delete with ones that count every allocation. Include it in exactly one
// source of a program (the replacement functions may not be inline).
#pragma once
#include "tests/support/replaced_allocation.hpp"

#include <atomic>
#include <cstdint>

namespace vantrel::test {

inline std::atomic<std::uint64_t> g_allocations{0};

}  // namespace vantrel::test

void vantrel_note_allocation(std::size_t) noexcept {
    vantrel::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
}
