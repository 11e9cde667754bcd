/*
 * Checks how running processes are matched to a program name, first on plain paths and hand-made
 * records, then on a made-up proc folder, and last on the system's own process list. A scan yields
 * records of pid, kernel name and first argument, and a process matches when either of the two
 * names does.
 */
#include "platform/process_scan.hpp"

#include "tests/support/named_process.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;

TEST(ProcessScan, AnImageIsTheLastPartOfEitherSlashIgnoringAsciiCase) {
    struct Case {
        std::string_view path;
        bool match;
    };
    // A trailing slash leaves an empty last part, so that path matches nothing, and
    // "my_exefile.exe" shows that the whole part must be equal.
    const Case cases[] = {
        {"exefile.exe", true},
        {"EXEFILE.EXE", true},
        {"C:\\EVE\\tq\\bin64\\ExeFile.exe", true},
        {"/home/p/.wine/drive_c/EVE/exefile.exe", true},
        {"Z:/games\\eve/exefile.exe", true},
        {"exefile.exe.bak", false},
        {"C:\\EVE\\exefile.exe\\", false},
        {"", false},
        {"my_exefile.exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(image_name_is(c.path, "exefile.exe"), c.match) << c.path;

    // The kernel keeps 15 characters of a name, so "wine64-preloader" loses its last letter.
    // Process 10 matches by its kernel name and 11 by its first argument; 12 and 13 match by
    // neither, which makes 2.
    const std::vector<RunningProcess> processes = {
        {10, "exefile.exe", "/opt/x"},                       // the name the kernel keeps
        {11, "wine64-preloade", "C:\\EVE\\bin\\exefile.exe"},   // Wine's path in argv[0]
        {12, "sleep", "sleep"},
        {13, "exefile.exe.so", ""},
    };
    EXPECT_EQ(count_processes_running(processes, "exefile.exe"), 2u);
}

TEST(ProcessScan, AProcFolderIsReadForCommandAndFirstArgument) {
    const fs::path root = test::make_temp_dir("proc");
    ASSERT_FALSE(root.empty());
    const auto process = [&](std::string_view pid, std::string_view comm, std::string_view cmdline) {
        fs::create_directories(root / pid);
        test::write_file(root / pid / "comm", comm);
        test::write_file(root / pid / "cmdline", cmdline);
    };
    // The length is given because the text holds null bytes: 18 for the path, 1 null, 9 for the
    // option and 1 null make 29. Without it the view would end at the first null.
    process("7", "exefile.exe\n", std::string_view("C:\\EVE\\exefile.exe\0/nosplash\0", 29));
    process("8", "bash\n", "");                           // a kernel thread's empty command line
    process("self", "bash\n", "bash");                     // not a process folder
    fs::create_directories(root / "9");                    // ended while listed
    test::write_file(root / "uptime", "1 2");
    const auto found = ProcFileScan(root).running();
    ASSERT_TRUE(found) << found.error().text;
    std::vector<RunningProcess> sorted = *found;
    // A folder is listed in no fixed order, so the records are sorted by pid before comparing.
    std::ranges::sort(sorted, {}, &RunningProcess::pid);
    // The newline after the name is gone, and the command line is cut at its first null.
    EXPECT_EQ(sorted, (std::vector<RunningProcess>{{7, "exefile.exe", "C:\\EVE\\exefile.exe"}, {8, "bash", ""}}));
    fs::remove_all(root);

    // The folder was just removed. Failure is kept apart from an empty list, which would claim
    // that nothing runs.
    EXPECT_FALSE(ProcFileScan(root).running()) << "a root that can't be listed fails";
}

TEST(ProcessScan, TheSystemsProcessesShowAProgramStartedUnderWinesPath) {
    test::NamedProcess client("C:\\EVE\\bin\\exefile.exe");
    ASSERT_NE(client.pid(), 0u);
    const auto found = ProcFileScan().running();
    ASSERT_TRUE(found) << found.error().text;
    // The real list holds whatever else is running, so the test looks up its own child by pid
    // instead of comparing the whole list.
    const auto it = std::ranges::find(*found, client.pid(), &RunningProcess::pid);
    ASSERT_NE(it, found->end());
    EXPECT_TRUE(process_runs_image(*it, "exefile.exe"));
}

}  // namespace
}  // namespace vantrel::platform
