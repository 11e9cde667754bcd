/*
 * Checks how planetary templates become files: a template name is turned into a plain file name,
 * the body is put in place under it, and a name that is already taken is left as it is. The
 * placing calls can be swapped, which lets the tests force failures, a race and file systems
 * without hard links. That swap is global, so the fixture undoes it after each test. The last test
 * follows the same path from the page's form, through the stored report.
 */
#include "app/planetary/pi_templates.hpp"

#include "app/planetary/pi_views.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// Both names are relative to the folder's descriptor. linkat fails with EEXIST when the target
// name is taken, so it can't overwrite anything.
int real_link(int dir, const char* from, const char* to) { return ::linkat(dir, from, dir, to, 0); }
// Fails the way a system call does, with -1 and errno set, since the code under test chooses its
// next step by errno.
int refuse(int err) {
    errno = err;
    return -1;
}

class PiTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is only named here, not created, so tests can tell whether writing makes it.
        home.set_env("HOME", (home.root() / "user").string());
        folder = home.root() / "user" / "Documents" / "EVE" / "PlanetaryInteractionTemplates";
    }
    void TearDown() override { set_template_placing_for_tests({}); }
    std::set<std::string> files() const { return test::names_in(folder); }
    test::TempHome home;
    fs::path folder;
};

// Separators, control characters and characters such as < or ? each become one underscore, and a
// leading dot or an empty name gets an underscore in front: ".." becomes "_..", then "_...json".
TEST(PiTemplateFileNames, KeepTheFileInsideTheFolder) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Jita IV barren", "Jita IV barren.json"},
        {"../../.bashrc", "_.._.._.bashrc.json"},
        {"a/b\\c", "a_b_c.json"},
        {std::string("nul\0here", 8), "nul_here.json"},
        {"tab\there\x7f", "tab_here_.json"},
        {"<>:\"|?*", "_______.json"},
        {"", "_.json"},
        {".hidden", "_.hidden.json"},
        {"..", "_...json"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(pi_template_file_name(name), file) << name;

    // Cut at 250 bytes, never inside a character: "é" is two bytes.
    const std::string long_name = std::string(249, 'x') + "é" + "tail";
    EXPECT_EQ(pi_template_file_name(long_name), std::string(249, 'x') + ".json");
    EXPECT_EQ(pi_template_file_name(std::string(300, 'y')), std::string(250, 'y') + ".json");
}

TEST_F(PiTemplates, WritesNewFilesAndLeavesEveryExistingNameAlone) {
    fs::create_directories(folder);
    test::write_file(folder / "Kept.json", "the player's own");
    // A link to nowhere still occupies its name. A check that follows links would call it free,
    // and a write through it would create the file "gone".
    ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "Dangling.json").c_str()), 0);

    auto written = pi_templates_write({{"Kept", "new"}, {"Dangling", "new"}, {"Fresh", "{\"a\":1}"}});
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(*written, std::vector<std::string>{"Fresh"});
    EXPECT_EQ(test::read_file(folder / "Kept.json"), "the player's own");
    EXPECT_FALSE(fs::exists(folder / "gone"));   // the link was not followed
    EXPECT_EQ(test::read_file(folder / "Fresh.json"), "{\"a\":1}");
    EXPECT_EQ(files(), (std::set<std::string>{"Kept.json", "Dangling.json", "Fresh.json"}));

    EXPECT_TRUE(pi_template_file_exists("Dangling"));
    EXPECT_TRUE(pi_template_file_exists("Fresh"));
    EXPECT_FALSE(pi_template_file_exists("Other"));
    // A name already present is no error; it is simply missing from the returned list, which holds
    // just the newly written names.
    auto again = pi_templates_write({{"Fresh", "changed"}});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
}

TEST_F(PiTemplates, HostileNamesStayInTheFolder) {
    auto written = pi_templates_write({{"../escape", "x"}, {"/etc/passwd", "y"}});
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(written->size(), 2u);
    EXPECT_EQ(files(), (std::set<std::string>{"_.._escape.json", "_etc_passwd.json"}));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.json"));
}

TEST_F(PiTemplates, WithoutAFolderOrTemplatesNothingIsTouched) {
    // An empty list returns before the folder is made.
    auto none = pi_templates_write({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(fs::exists(folder));

    home.set_env("HOME", std::nullopt);
    auto lost = pi_templates_write({{"A", "x"}});
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().text, "Couldn't find your Documents folder.");
    EXPECT_FALSE(pi_template_file_exists("A"));
}

TEST_F(PiTemplates, AFailureEndsTheRunAndKeepsTheFilesBeforeIt) {
    set_template_placing_for_tests({.link = [](int dir, const char* from, const char* to) {
        // EIO is a real failure, unlike the errors that lead to another way of placing the file.
        // The run stops at B: A stays, C is never written.
        if (std::string_view(to) == "B.json") return refuse(EIO);
        return real_link(dir, from, to);
    }});
    auto written = pi_templates_write({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, (folder / "B.json").string() + ": Input/output error");
    EXPECT_EQ(files(), std::set<std::string>{"A.json"});   // no temporary file is left
}

TEST_F(PiTemplates, AFileMadeBetweenTheCheckAndTheWriteIsKept) {
    set_template_placing_for_tests({.link = [](int dir, const char* from, const char* to) {
        // Takes the final name at the last moment, after any earlier check has passed. The real
        // link then fails with EEXIST, which must count as "already there" and not as an error.
        const int fd = ::openat(dir, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "theirs", 6), 6);
        ::close(fd);
        return real_link(dir, from, to);
    }});
    auto written = pi_templates_write({{"A", "ours"}});
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_TRUE(written->empty());
    EXPECT_EQ(test::read_file(folder / "A.json"), "theirs");
    EXPECT_EQ(files(), std::set<std::string>{"A.json"});
}

TEST_F(PiTemplates, FileSystemsWithoutHardLinksStillWriteWhole) {
    struct Case {
        const char* what;
        TemplatePlacing placing;
    };
    // The ways of placing a file are tried in turn: hard link, rename without replacing, exclusive
    // create. EPERM from the first leads to the second, and EINVAL from the second to the third.
    const std::vector<Case> cases{
        {"rename without replacing", {.link = [](int, const char*, const char*) { return refuse(EPERM); }}},
        {"exclusive create",
         {.link = [](int, const char*, const char*) { return refuse(EPERM); },
          .rename_noreplace = [](int, const char*, const char*) { return refuse(EINVAL); }}},
    };
    for (const Case& c : cases) {
        // Starts each case without the folder; a file left by the case before would make the write
        // skip "A".
        fs::remove_all(folder);
        set_template_placing_for_tests(c.placing);
        auto written = pi_templates_write({{"A", "body"}});
        ASSERT_TRUE(written) << c.what << ": " << written.error().text;
        EXPECT_EQ(*written, std::vector<std::string>{"A"}) << c.what;
        EXPECT_EQ(test::read_file(folder / "A.json"), "body") << c.what;
        EXPECT_EQ(files(), std::set<std::string>{"A.json"}) << c.what;
    }
}

TEST_F(PiTemplates, TheFormWritesTheCurrentViewsTemplates) {
    // This fixture doesn't reset the shared views itself, so the test does so at both ends. With
    // no report stored, the form can only ask the user to wait.
    reset_pi_views_for_tests();
    auto waiting = pi_templates_action();
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error().text, "The plan is still being worked out. Try again in a minute.");

    PiReport report;
    report.templates = {{"A", "a"}, {"B", "b"}};
    {
        std::scoped_lock lock(pi_shared_lock());
        pi_shared().views[""] = std::make_shared<const PiReport>(report);
    }
    auto first = pi_templates_action();
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_EQ(*first,
              "Wrote 2 template files to Documents\\EVE\\PlanetaryInteractionTemplates. In game they are under the "
              "colony's Templates list.");
    // The second press finds both files in place and writes none, which has its own sentence.
    auto second = pi_templates_action();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "Every template this plan uses is already there.");
    EXPECT_EQ(templates_written_text(1),
              "Wrote 1 template file to Documents\\EVE\\PlanetaryInteractionTemplates. In game they are under the "
              "colony's Templates list.");
    reset_pi_views_for_tests();
}

}  // namespace
}  // namespace vantrel::app
