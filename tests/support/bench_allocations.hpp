// For the benchmark programs that report allocations: replaces the global
// operator new with one that counts every call. Include it in exactly one
// source of a program (the replacement functions may not be inline).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vantrel::test {

inline std::atomic<std::uint64_t> g_allocations{0};

}  // namespace vantrel::test

void* operator new(std::size_t n) {
    vantrel::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
