/*
 * Pins down which directory entries count as picture files: the match is on the last extension,
 * with its case, and doesn't go into subfolders.
 */
#include "app/localwatch/picture_files.hpp"

#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::app {
namespace {

std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

TEST(ListPictureFiles, KeepsTheExactExtensionSortedByName) {
    const fs::path dir = test::make_temp_dir("vantrel-pictures");
    ASSERT_FALSE(dir.empty());
    // The names probe the extension rule: x.pic.bmp ends in bmp and matches, a.BMP differs in
    // case, and .bmp is a name with a leading dot and no extension.
    for (const char* name : {"c.bmp", "b.bmp", "B.bmp", "a.BMP", "x.pic.bmp", ".bmp", "bmp", "d.bmp.pic", "e."})
        test::write_file(dir / name, "x");
    fs::create_directory(dir / "sub");
    test::write_file(dir / "sub" / "f.bmp", "x");

    EXPECT_EQ(names(list_picture_files(dir, "bmp")), (std::vector<std::string>{"B.bmp", "b.bmp", "c.bmp", "x.pic.bmp"}));
    EXPECT_EQ(names(list_picture_files(dir, "pic")), (std::vector<std::string>{"d.bmp.pic"}));
    // An empty extension asks for a name that ends in a dot; bmp, which has no dot, isn't listed.
    EXPECT_EQ(names(list_picture_files(dir, "")), (std::vector<std::string>{"e."}));
    for (const auto& p : list_picture_files(dir, "bmp")) EXPECT_EQ(p.parent_path(), dir) << "full paths";

    EXPECT_TRUE(list_picture_files(dir / "missing", "bmp").empty());
    EXPECT_TRUE(list_picture_files(dir / "c.bmp", "bmp").empty()) << "a file is no folder";
    fs::remove_all(dir);
}

TEST(DirEntryPaths, EveryEntryOfTheListing) {
    const fs::path dir = test::make_temp_dir("vantrel-entries");
    ASSERT_FALSE(dir.empty());
    test::write_file(dir / "one", "1");
    fs::create_directory(dir / "two");
    auto paths = dir_entry_paths(fs::directory_iterator(dir));
    // A directory iterator gives entries in no fixed order, so they are sorted before comparing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<fs::path>{dir / "one", dir / "two"}));
    EXPECT_TRUE(dir_entry_paths(fs::directory_iterator()).empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vantrel::app
