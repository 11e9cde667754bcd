// The commands that are a call and a print, run in-process against a fresh
// home folder and a stand-in sealer.
#include "app/bin/cli.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/sealed_log.hpp"
#include "core/storage/seal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Seals by prefixing the real header, the format byte and a marker; opens only
// what it sealed, so a blob from "another key" is anything else with the header.
// The byte after the header keeps its top bits clear, as real blobs do, so that
// sealed log lines start with the Base64 text readers recognise.
class MarkerSealer : public core::Sealer {
public:
    // The hex escape ends at the `m`, which is no hex digit, so this is the byte 1 followed by
    // `marker:`. A marker starting with a digit or a letter from a to f would be swallowed by the
    // escape.
    static std::string prefix() { return std::string(core::kSealHeader) + "\x01marker:"; }
    Result<std::string> protect(std::string_view plain) override { return prefix() + std::string(plain); }
    Result<std::string> unprotect(std::string_view blob) override {
        if (!blob.starts_with(prefix())) return fail("The sealed data was made under another key or is damaged.");
        // For an empty plain text the blob is the prefix itself; substr may start exactly at the
        // end and gives an empty string there instead of throwing.
        return std::string(blob.substr(prefix().size()));
    }
};

class SmallCommands : public ::testing::Test {
protected:
    // The folders exist and both variables are set before the config is reset, so a config built
    // after this point finds this test's home and not the one of the test before.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vantrel-cli-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, which is why it gets the string's own
        // buffer and why the path is taken from `tmpl` afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        home_ = root_ / "home";
        fs::create_directories(home_);
        fs::create_directories(root_ / "config");
        ::setenv("VANTREL_HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        core::reset_config_for_tests();
        // The sealer is shared by the whole process, so the one it replaces is kept for TearDown
        // to put back.
        previous_ = core::set_sealer(std::make_shared<MarkerSealer>());
    }
    void TearDown() override {
        core::set_sealer(previous_);
        // With an error code remove_all reports a problem instead of throwing, so a folder that
        // can't be removed doesn't fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    struct Ran {
        int status;
        std::string out, err;
    };
    // The words are taken by value because the program's name goes in front of them, as in argv;
    // the caller's list, which some tests loop over, stays as it was.
    static Ran run_words(Strings words) {
        words.insert(words.begin(), "vantrel");
        std::ostringstream out, err;
        int status = run(words, {out, err});
        return {status, out.str(), err.str()};
    }

    // A file that can't be opened reads as an empty string, so comparing with "" can't tell an
    // empty file from a missing one. Where that matters the tests look at the mode or at
    // fs::exists too.
    static std::string read_file(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The stream is a temporary: it truncates what was there, and it is flushed and closed at the
    // end of the statement, so the next line of a test already finds the bytes on disk.
    static void write_file(const fs::path& p, std::string_view bytes) {
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Masks off the file type and keeps the permission bits with setuid, setgid and sticky. A
    // missing file gives 0, which can't pass for 0600.
    static unsigned mode_of(const fs::path& p) {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    fs::path root_, home_;
    std::shared_ptr<core::Sealer> previous_;
};

TEST_F(SmallCommands, UnsealWritesThePlainBytesReadableByTheOwnerOnly) {
    // The last content needs its length, 3 raw bytes and 7 characters, because a string built from
    // the bare literal would stop at the leading zero byte and repeat the empty case.
    const std::string contents[] = {"CLIENT_SECRET=abc\n", "", std::string("\0\x01\xff binary", 10)};
    for (const auto& plain : contents) {
        const fs::path file = home_ / "sealed.bin", copy = root_ / "plain.txt";
        ASSERT_TRUE(core::write_sealed_file(file, plain));
        // Makes sure there is something to open: a file without the header is copied as it is, so
        // the rest would pass without the sealer being used at all.
        ASSERT_TRUE(read_file(file).starts_with(core::kSealHeader));
        // Takes away the copy of the round before, so that the mode checked below comes from
        // creating the file, not from tightening an old one.
        fs::remove(copy);

        auto r = run_words({"unseal", file.string(), copy.string()});
        EXPECT_EQ(r.status, kExitOk);
        EXPECT_EQ(r.out, copy.string() + " written (not encrypted)\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(copy), plain);
        EXPECT_EQ(mode_of(copy), 0600u);
    }
}

TEST_F(SmallCommands, UnsealReplacesAnOpenCopyAndTightensItsMode) {
    const fs::path file = home_ / ".env", copy = root_ / "copy";
    ASSERT_TRUE(core::write_sealed_file(file, "short"));
    // Longer than the new content on purpose: writing 5 bytes without truncating would leave the
    // old tail behind them. The mode is then set by hand so that the umask has no say in it.
    write_file(copy, "a much longer earlier content that must not survive");
    ::chmod(copy.c_str(), 0644);

    auto r = run_words({"unseal", file.string(), copy.string()});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(read_file(copy), "short");
    EXPECT_EQ(mode_of(copy), 0600u);
}

TEST_F(SmallCommands, UnsealCopiesAPlainFileAsItIs) {
    const fs::path file = home_ / "plain.json", copy = root_ / "copy.json";
    write_file(file, "{\"a\":1}");
    // A word after the two paths changes nothing.
    auto r = run_words({"unseal", file.string(), copy.string(), "ignored"});
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, copy.string() + " written (not encrypted)\n");
    EXPECT_EQ(read_file(copy), "{\"a\":1}");
}

TEST_F(SmallCommands, UnsealFailuresNameTheFileAndWriteNothing) {
    const fs::path sealed = home_ / "sealed.bin";
    ASSERT_TRUE(core::write_sealed_file(sealed, "secret"));
    const fs::path foreign = home_ / "foreign.bin";
    // Has the header, so it counts as sealed, but not the byte and marker that MarkerSealer looks
    // for, so opening it fails.
    write_file(foreign, std::string(core::kSealHeader) + "sealed elsewhere");
    const fs::path missing = home_ / "missing.bin";

    struct Case {
        std::string name;
        fs::path file, copy;
        std::string error;
    };
    // The expected texts come from the calls that produce them, so rewording an error needs no
    // change here. In the third case the source opens well and writing the copy is what fails.
    const Case cases[] = {
        {"missing file", missing, root_ / "c1", core::read_sealed_file(missing).error().text},
        {"another key", foreign, root_ / "c2", core::read_sealed_file(foreign).error().text},
        {"copy in a missing folder", sealed, root_ / "no-such-folder" / "c3", core::errno_error(ENOENT).text},
    };
    for (const auto& c : cases) {
        auto r = run_words({"unseal", c.file.string(), c.copy.string()});
        EXPECT_EQ(r.status, kExitFailed) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        // The message starts with the file to unseal even where the copy's folder is the one
        // missing.
        EXPECT_EQ(r.err, c.file.string() + ": " + c.error + "\n") << c.name;
        EXPECT_FALSE(fs::exists(c.copy)) << c.name;
    }
}

TEST_F(SmallCommands, UnsealWithoutBothPathsPrintsItsUsageWithStatusZero) {
    // The path in the second case doesn't exist, yet no read error appears: the number of words is
    // checked before the file is touched.
    const Strings cases[] = {{"unseal"}, {"unseal", (home_ / "x").string()}};
    for (const auto& words : cases) {
        auto r = run_words(words);
        EXPECT_EQ(r.status, kExitOk);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vantrel unseal <file> <copy to write>\n");
    }
}

TEST_F(SmallCommands, LogPrintsTheLastLinesOldestFirst) {
    // Run before the first line is written, so that a home without log lines is shown to give no
    // output and no error.
    auto empty = run_words({"log", "5"});
    EXPECT_EQ(empty.status, kExitOk);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");

    for (const char* line : {"first", "second", "third"}) core::append_log_line(line);

    struct Case { Strings words; std::string out; };
    // A plus sign is allowed, and 0 is a real count that prints nothing. Words that are no
    // unsigned number, and a missing word, fall back to a default that covers these three lines.
    // The last count is the largest 64-bit value: it has to mean the whole log, so arithmetic on
    // it must not wrap round.
    const Case cases[] = {
        {{"log", "2"}, "second\nthird\n"},
        {{"log", "+1"}, "third\n"},
        {{"log", "0"}, ""},
        {{"log", "abc"}, "first\nsecond\nthird\n"},
        {{"log", "-5"}, "first\nsecond\nthird\n"},
        {{"log", "+"}, "first\nsecond\nthird\n"},
        {{"log"}, "first\nsecond\nthird\n"},
        {{"log", "18446744073709551615"}, "first\nsecond\nthird\n"},
    };
    for (const auto& c : cases) {
        auto r = run_words(c.words);
        EXPECT_EQ(r.status, kExitOk) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
        EXPECT_EQ(r.err, "") << c.words.back();
    }
}

}  // namespace
}  // namespace vantrel::app::cli
