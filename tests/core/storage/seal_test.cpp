/*
 * Checks the layers that keep stored data encrypted: Base64, sealed texts with their "dpapi:"
 * prefix, sealed files with their binary header, and the pass that seals plain files in a home.
 * The encryption sits behind a sealer that set_sealer can exchange; while a TempHome lives, the
 * tests expect TestSealer's answers, and two subclasses make single steps fail. A test that
 * installs its own sealer puts the previous one back before its checks. Many tests compare the raw
 * bytes on disk as well as what the readers return, since a reader may accept plain content too.
 */
#include "core/storage/seal.hpp"

#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::core {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using test::names_in;
using test::read_file;
using test::TempHome;
using test::TestSealer;
using test::write_file;

struct Captured {
    Level level;
    std::string target, message;
};

// Collects every record while it lives.
class LogCapture {
public:
    // The sink keeps a pointer to this object, so a LogCapture must stay where it was built until
    // its destructor has put the previous sink back.
    LogCapture() {
        previous_ = set_log_sink([this](Level l, std::string_view t, std::string_view m) {
            // The target and message arrive as views, so they are copied to outlast the call.
            records.push_back({l, std::string(t), std::string(m)});
        });
    }
    ~LogCapture() { set_log_sink(previous_); }
    std::vector<Captured> records;

private:
    LogSink previous_;
};

TEST(Base64, DecodesTheWayStoredFilesNeedIt) {
    struct Case {
        std::string in;
        std::variant<std::string, std::string_view> want;   // bytes, or the error text
    };
    // The suffix picks the variant's alternative: s for decoded bytes, sv for an error text. In
    // "QR==", Q is 16 and R is 17, bits 010000 010001: the first eight make "A" and the remaining
    // 0001 is dropped. In "QQ=B" the padding counts as zero bits, so a zero byte follows the "A";
    // the s suffix keeps that byte in the expected string.
    const Case cases[] = {
        {"", ""s},
        {"QQ==", "A"s},
        {"QUI=", "AB"s},
        {"QUJD", "ABC"s},
        {"Zm9vYmFy", "foobar"s},
        {"+/+/", "\xFB\xFF\xBF"s},
        {"QQ", "bad base64 length"sv},
        {"QUJDR", "bad base64 length"sv},
        {"Q===", "bad base64"sv},      // the second character may not be padding
        {"=QQQ", "bad base64"sv},
        {"QQ=*", "bad base64"sv},
        {"Q-==", "bad base64"sv},
        {"QQ==QQ==", "AA"s},           // padded groups may stand anywhere
        {"QR==", "A"s},                // unused low bits are not checked
        {"QUJ=QQ==", "ABA"s},
        {"QQ=B", "A\x00"s},            // one "=" anywhere gives two bytes
    };
    for (const auto& c : cases) {
        auto got = base64_decode(c.in);
        if (std::holds_alternative<std::string>(c.want)) {
            ASSERT_TRUE(got) << c.in << ": " << got.error().text;
            EXPECT_EQ(*got, std::get<std::string>(c.want)) << c.in;
        } else {
            ASSERT_FALSE(got) << c.in;
            EXPECT_EQ(got.error().text, std::get<std::string_view>(c.want)) << c.in;
        }
    }
}

TEST(Base64, EncodesPaddedStandardText) {
    struct Case {
        std::string in, want;
    };
    // "f" is 01100110: the first six bits give Z, the last two, filled up with zeros, give g, and
    // "==" completes the group of four. The nine-byte entry needs no padding, and the last one
    // reaches "+" and "/", the characters in which the standard alphabet differs from the URL one.
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"\x01\x00\x00\x00\xD0\x8C\x9D\xDF\x01"s, "AQAAANCMnd8B"}, {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64_encode(c.in), c.want) << testing::PrintToString(c.in);

    std::string every_byte;
    for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
    // Cutting 0, 1 or 2 bytes leaves 256, 255 or 254, which divided by three leave 1, 0 and 2, so
    // each kind of padding is covered.
    for (size_t cut = 0; cut < 3; ++cut) {
        std::string in = every_byte.substr(cut);
        EXPECT_EQ(base64_decode(base64_encode(in)).value(), in);
    }
}

TEST(SealedText, RoundTripsAndKeepsTheEmptyValueEmpty) {
    TempHome home;
    for (std::string plain : {"refresh-token-\xC3\xA9"s, "x"s, std::string(5000, 'k')}) {
        std::string stored = seal_text(plain).value();
        EXPECT_TRUE(stored.starts_with("dpapi:")) << stored;
        // The plain text must not show up inside what is stored.
        EXPECT_EQ(stored.find(plain), std::string::npos);
        EXPECT_EQ(unseal_text(stored).value(), plain);
    }
    // An empty value is not sealed, so it is stored without a prefix and reads back without an
    // error.
    EXPECT_EQ(seal_text("").value(), "");
    EXPECT_EQ(unseal_text("").value(), "");
}

TEST(SealedText, DamagedStoredTextsFailAsInvalidData) {
    TempHome home;
    struct Case {
        std::string stored, want;
    };
    // The cases fail at different steps: the Base64 length, its characters, the unsealing, and
    // last the check of the opened bytes. The last blob unseals without trouble, but its two bytes
    // are not UTF-8.
    const Case cases[] = {
        {"dpapi:", std::string(TestSealer::kNotMine)},   // an empty blob does not unseal
        {"dpapi:QQ", "bad base64 length"},
        {"dpapi:QQ=*", "bad base64"},
        {"dpapi:" + base64_encode("not a blob"), std::string(TestSealer::kNotMine)},
        {"dpapi:" + base64_encode(TestSealer().protect("\xFF\xFE").value()), "the sealed text is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto got = unseal_text(c.stored);
        ASSERT_FALSE(got) << c.stored;
        EXPECT_EQ(got.error().text, c.want) << c.stored;
    }
    // Damage carries the code EBADMSG besides its text, so a caller can recognize it without
    // comparing texts.
    EXPECT_TRUE(unseal_text("dpapi:QQ").error().is_os(EBADMSG));
}

TEST(SealedText, PlainValueIsReturnedWithAWarningEachTime) {
    TempHome home;
    LogCapture log;
    // Text without the full "dpapi:" prefix counts as a token saved unencrypted and is returned
    // unchanged, so older values go on working.
    EXPECT_EQ(unseal_text("plain-token").value(), "plain-token");
    EXPECT_EQ(unseal_text("dpapi").value(), "dpapi");   // too short to be sealed
    // One warning for each of the two calls; an earlier warning doesn't silence the next.
    ASSERT_EQ(log.records.size(), 2u);
    for (const auto& r : log.records) {
        EXPECT_EQ(r.level, Level::Warn);
        EXPECT_EQ(r.target, "vantrel_core::secret");
        EXPECT_EQ(r.message, "A saved token is not encrypted; it will be sealed on the next save.");
    }
}

TEST(SealedFile, PlainFilesReadAsTheyAreAndSealedOnesUnsealed) {
    TempHome home;
    const fs::path dir = home.root();
    struct Case {
        std::string name, content;
        std::variant<std::string, std::string_view> want;
    };
    // The content decides, not the name. Bytes that begin with the header count as sealed and have
    // to open, so a bare header is an error and not plain data. Other content, including a start
    // that merely resembles the header or a file of a few bytes, comes back as it is.
    const Case cases[] = {
        {"seven", "1234567", "1234567"s},
        {"other-start", "\x02\x00\x00\x00\xD0\x8C\x9D\xDF rest"s, "\x02\x00\x00\x00\xD0\x8C\x9D\xDF rest"s},
        {"header-only", std::string(kSealHeader), TestSealer::kNotMine},
        {"sealed", TestSealer().protect("inside").value(), "inside"s},
        {"empty", "", ""s},
    };
    for (const auto& c : cases) {
        write_file(dir / c.name, c.content);
        auto got = read_sealed_file(dir / c.name);
        if (std::holds_alternative<std::string>(c.want)) {
            ASSERT_TRUE(got) << c.name << ": " << got.error().text;
            EXPECT_EQ(*got, std::get<std::string>(c.want)) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().text, std::get<std::string_view>(c.want)) << c.name;
        }
    }
    auto missing = read_sealed_file(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is_os(ENOENT));
    // The text is the system's alone, without the path, so a caller that wants to name the file
    // adds it.
    EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST(SealedFile, StrictReadRefusesPlainFiles) {
    TempHome home;
    write_file(home.root() / "plain", "plain bytes");
    // The strict reader doesn't fall back to plain content: bytes the sealer didn't make are an
    // error, where read_sealed_file would return them.
    auto plain = read_sealed_file_strict(home.root() / "plain");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().text, TestSealer::kNotMine);

    ASSERT_TRUE(write_sealed_file(home.root() / "sealed", "secret"));
    const std::string stored = read_file(home.root() / "sealed");
    EXPECT_TRUE(stored.starts_with(kSealHeader));
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_EQ(read_sealed_file_strict(home.root() / "sealed").value(), "secret");
    EXPECT_EQ(read_sealed_file(home.root() / "sealed").value(), "secret");
}

TEST(RandomBytes, GivesTheCountAskedFor) {
    for (size_t n : {0u, 1u, 16u, 32u, 1000u}) {
        EXPECT_EQ(random_bytes(n).value().size(), n);
        EXPECT_EQ(secure_random_bytes(n).value().size(), n);
    }
    // Two draws of 32 bytes agree by chance once in 2^256, so equal results mean the generator
    // repeats itself.
    EXPECT_NE(random_bytes(32).value(), random_bytes(32).value());
    // 2^32 is one more than a 32-bit count can hold. Cut down to 32 bits it would become 0 and
    // look like a successful request for nothing, so it has to be refused.
    auto too_many = random_bytes(size_t{1} << 32);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().text, "Windows couldn't provide secure random numbers.");
    EXPECT_EQ(secure_random_bytes(size_t{1} << 32).error().text,
              "Windows couldn't provide secure random numbers for the login. Try again.");
}

TEST(SealInPlace, SealsAPlainFileAndKeepsItsModificationTime) {
    TempHome home;
    const fs::path file = home.root() / "in-place" / "notify_state.json";
    write_file(file, R"({"seen":[1,2]})");
    // A month back, so a rewrite that let the time change could not pass for the old time.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    fs::last_write_time(file, old_time);

    // True means the file was sealed by this call; a file that was sealed before gives false,
    // which is not an error.
    EXPECT_TRUE(seal_file_in_place(file).value());
    const std::string stored = read_file(file);
    EXPECT_TRUE(stored.starts_with(kSealHeader));
    EXPECT_EQ(read_sealed_file(file).value(), R"({"seen":[1,2]})");
    EXPECT_EQ(fs::last_write_time(file), old_time);
    // The sealed copy replaces the plain file under its own name and leaves no second file beside
    // it.
    EXPECT_EQ(names_in(file.parent_path()), std::set<std::string>{"notify_state.json"});
}

TEST(SealInPlace, LeavesASealedFileAlone) {
    TempHome home;
    const fs::path file = home.root() / "sealed";
    write_file(file, TestSealer().protect("x").value());
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_FALSE(seal_file_in_place(file).value());
    struct stat after{};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A replacement by rename would bring a new inode even with the same bytes, which comparing
    // the content alone would miss.
    EXPECT_EQ(after.st_ino, before.st_ino);   // not rewritten
    // This comparison relies on TestSealer giving the same blob for the same text each time.
    EXPECT_EQ(read_file(file), TestSealer().protect("x").value());

    auto missing = seal_file_in_place(home.root() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is_os(ENOENT));
}

// A sealer whose copy does not open to the same bytes.
class LossySealer : public TestSealer {
public:
    // Sealing still works, but opening loses the last byte, so "[1,2,3]" reads back as "[1,2,3".
    // Only a comparison with the original notices, because no step returns an error.
    Result<std::string> unprotect(std::string_view blob) override {
        auto plain = TestSealer::unprotect(blob);
        if (plain && !plain->empty()) plain->pop_back();
        return plain;
    }
};

TEST(SealInPlace, KeepsTheFileWhenTheSealedCopyDoesNotReadBack) {
    TempHome home;
    auto previous = set_sealer(std::make_shared<LossySealer>());
    const fs::path file = home.root() / "characters.json";
    write_file(file, "[1,2,3]");
    auto sealed = seal_file_in_place(file);
    // The usual sealer returns before the ASSERT can leave the test.
    set_sealer(previous);
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error().text, "the encrypted copy didn't read back the same");
    // The plain file must outlive a failed comparison, as it is then the only good copy.
    EXPECT_EQ(read_file(file), "[1,2,3]");
}

TEST(SealHomeFiles, EmptyHomeHasNothingToDo) {
    TempHome home;
    // Folders and files that don't exist are not problems; the report stays empty.
    auto report = seal_home_files(home.home());
    EXPECT_EQ(report.sealed, 0u);
    EXPECT_TRUE(report.problems.empty());
}

// Fails for one content only, to show a problem does not stop the pass.
class PickySealer : public TestSealer {
public:
    Result<std::string> protect(std::string_view plain) override {
        // The text ends up in the pass's report after the file's path.
        if (plain == "refuse me") return fail_os("Access is denied.", EACCES);
        return TestSealer::protect(plain);
    }
};

TEST(SealHomeFiles, SealsThePlainFilesItOwnsAndReportsProblems) {
    TempHome home;
    // With this sealer "broken.dat" fails while the other files can be sealed, so the pass has to
    // carry on past it.
    auto previous = set_sealer(std::make_shared<PickySealer>());
    const fs::path h = home.home();
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
    write_file(h / ".env", "EVE_CONTACT=me@example.com\n");
    write_file(h / "data" / "characters.json", "[]");
    write_file(h / "data" / "notify_state.json", TestSealer().protect("{}").value());   // already sealed
    write_file(h / "backups" / "eve-settings" / "tq" / "core_user_1.dat", "settings");
    write_file(h / "backups" / "eve-settings" / "broken.dat", "refuse me");
    // Only the eve-settings folder below "backups" belongs to the pass; a database backup next to
    // it keeps its bytes.
    write_file(h / "backups" / "Vantrel 2025-01-01 000000.db", "a backup has its own password");
    write_file(h / "data" / "vantrel.db", "not a candidate");
    write_file(home.root() / "outside.txt", "outside");
    // Two links lead out of the folder: one to a single file, the other to the folder that holds
    // it. Following either would seal "outside.txt", which doesn't belong to the home.
    fs::create_symlink(home.root() / "outside.txt", h / "backups" / "eve-settings" / "link.dat");
    fs::create_directory_symlink(home.root(), h / "backups" / "eve-settings" / "loop");
    // Set after the content is written, since writing would move the time forward again.
    fs::last_write_time(h / "backups" / "eve-settings" / "tq" / "core_user_1.dat", old_time);

    auto report = seal_home_files(h);
    set_sealer(previous);

    // The three are .env, characters.json and core_user_1.dat in its subfolder. notify_state.json
    // was sealed already and doesn't count, and broken.dat is listed as a problem instead.
    EXPECT_EQ(report.sealed, 3u);
    EXPECT_EQ(report.problems,
              std::vector<std::string>{(h / "backups" / "eve-settings" / "broken.dat").string() + ": Access is denied."});
    for (const fs::path& p : {h / ".env", h / "data" / "characters.json", h / "data" / "notify_state.json",
                              h / "backups" / "eve-settings" / "tq" / "core_user_1.dat"}) {
        EXPECT_TRUE(read_file(p).starts_with(kSealHeader)) << p;
    }
    EXPECT_EQ(read_sealed_file(h / "backups" / "eve-settings" / "tq" / "core_user_1.dat").value(), "settings");
    EXPECT_EQ(fs::last_write_time(h / "backups" / "eve-settings" / "tq" / "core_user_1.dat"), old_time);
    EXPECT_EQ(read_file(h / "backups" / "eve-settings" / "broken.dat"), "refuse me");
    EXPECT_EQ(read_file(h / "backups" / "Vantrel 2025-01-01 000000.db"), "a backup has its own password");
    EXPECT_EQ(read_file(h / "data" / "vantrel.db"), "not a candidate");
    EXPECT_EQ(read_file(home.root() / "outside.txt"), "outside");
    EXPECT_TRUE(fs::is_symlink(h / "backups" / "eve-settings" / "link.dat"));
}

TEST(SealHomeFiles, LeavesOutAFolderOrLinkNamedLikeACandidate) {
    TempHome home;
    const fs::path h = home.home();
    // A folder with a candidate's name, and below a link with another's: both are passed over
    // without being reported as problems.
    fs::create_directories(h / "data" / "characters.json");
    write_file(home.root() / "elsewhere.env", "EVE_CONTACT=x");
    fs::create_symlink(home.root() / "elsewhere.env", h / ".env");
    auto report = seal_home_files(h);
    EXPECT_EQ(report.sealed, 0u);
    EXPECT_TRUE(report.problems.empty());
    // The link's target still holds plain text, so the pass didn't write through the link.
    EXPECT_EQ(read_file(home.root() / "elsewhere.env"), "EVE_CONTACT=x");
}

}  // namespace
}  // namespace vantrel::core
