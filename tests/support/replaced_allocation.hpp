// For the programs that watch their own allocations: replaces every form of the
// global operator new and delete (plain, array, sized, nothrow) with malloc and
// free, each new first telling the program's own note_allocation of its size.
// All forms are replaced together, so memory is never taken by one allocator and
// given back to another (a sanitizer's interceptor keeps the forms left out).
// Include it in exactly one source of a program, which defines
// vantrel_note_allocation (the replacement functions may not be inline).
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

void vantrel_note_allocation(std::size_t n) noexcept;

namespace vantrel::test::detail {

inline void* allocate_or_null(std::size_t n) noexcept {
    vantrel_note_allocation(n);
    return std::malloc(n ? n : 1);
}

inline void* allocate(std::size_t n) {
    if (void* p = allocate_or_null(n)) return p;
    throw std::bad_alloc();
}

}  // namespace vantrel::test::detail

// g++ sees these deletes free what the news malloc and takes them for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return vantrel::test::detail::allocate(n); }
void* operator new[](std::size_t n) { return vantrel::test::detail::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return vantrel::test::detail::allocate_or_null(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return vantrel::test::detail::allocate_or_null(n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
