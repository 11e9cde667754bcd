// The release zip is held in memory once: after the download, hashing, the
// signature check, writing and unpacking all read the one buffer. Every
// allocation of this thread passes through the counting malloc below (operator
// new, libzip and OpenSSL included), so a copy anywhere would show.
#include "app/update/update_install.hpp"

#include "app/update/update_check.hpp"
#include "tests/support/release_site.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VANTREL_COUNTING_MALLOC 1

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
}

namespace {
// Only the test's own thread counts, and only while it says so.
constinit thread_local std::size_t count_from = 0;   // 0: not counting
constinit thread_local std::size_t large_allocations = 0;

void note(std::size_t n) {
    if (count_from != 0 && n >= count_from) ++large_allocations;
}
}  // namespace

extern "C" void* malloc(std::size_t n) {
    note(n);
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t count, std::size_t n) {
    note(count * n);
    return __libc_calloc(count, n);
}
extern "C" void* realloc(void* p, std::size_t n) {
    note(n);
    return __libc_realloc(p, n);
}
#endif

namespace vantrel::app {
namespace {

std::string incompressible(std::size_t size) {
    std::string out(size, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    return out;
}

TEST(ZipHeldOnce, NothingTheZipsSizeIsAllocatedAfterTheDownload) {
#ifndef VANTREL_COUNTING_MALLOC
    GTEST_SKIP() << "the sanitizers own malloc";
#else
    test::ReleaseSite site;
    auto members = test::release_members("#!/bin/sh\nexit 0\n");
    members[1].content = incompressible(20u << 20);
    test::PublishedRelease release;
    release.zip = test::build_zip(members);
    site.publish_and_check(release);

    std::size_t during_download = 0;
    set_after_zip_download_hook_for_tests([&] {
        during_download = std::exchange(large_allocations, 0);
    });
    large_allocations = 0;
    count_from = release.zip.size();
    auto answer = install_update(site.keys.pub);
    count_from = 0;
    set_after_zip_download_hook_for_tests({});

    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_GE(during_download, 1u) << "the counter sees the download's own buffer";
    EXPECT_EQ(large_allocations, 0u);
#endif
}

}  // namespace
}  // namespace vantrel::app
