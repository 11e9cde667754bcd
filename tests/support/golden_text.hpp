// Whole-text expectations kept as files beside the tests: the golden text under
// tests/, and the check that compares a rendered page with it and, on a
// mismatch, leaves what was rendered in the build folder's test-artifacts/ to
// look at or copy over. Header-only: the folders come from the test program's build.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vantrel::test {

// The bytes of tests/{relative}, "" when the file is missing.
inline std::string golden_text(std::string_view relative) {
    std::ifstream in(std::filesystem::path(VANTREL_SOURCE_DIR) / "tests" / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Expects `got` to be tests/{relative} byte for byte.
inline void check_golden(const std::string& got, std::string_view relative) {
    const std::string want = golden_text(relative);
    EXPECT_EQ(got, want) << relative;
    if (got != want) {
        const auto dir = std::filesystem::path(VANTREL_BINARY).parent_path() / "test-artifacts";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / std::filesystem::path(relative).filename(), std::ios::binary) << got;
    }
}

}  // namespace vantrel::test
