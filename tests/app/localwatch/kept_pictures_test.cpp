/*
 * Stores small pictures as sealed BMP files named by kind and second, and deletes the oldest of a
 * kind once there are more than its limit. A separate step seals plain pictures left in the folder
 * and clears the temporary ones. The sealer is set for the whole process, so a test that swaps in
 * the failing one puts the previous one back before going on. The tests work on real files in a
 * temporary home.
 */
#include "app/localwatch/kept_pictures.hpp"

#include "core/storage/seal.hpp"
#include "domain/localwatch/pictures.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace vantrel::app {
namespace {

const std::vector<uint8_t> kPixels = {10, 20, 30, 40, 50, 60};   // 2 × 1

class KeptPictures : public ::testing::Test {
protected:
    test::TempHome home;
    fs::path dir() const { return home.home() / "logs" / "local watch"; }
};

// The time is cut down to whole seconds, so 1700000000.9 gives 1700000000 in the name. The file on
// disk is sealed, and unsealing it gives the exact bytes of the encoded BMP. The folder is open to
// its owner alone.
TEST_F(KeptPictures, WritesTheSealedBmpUnderKindAndSeconds) {
    EXPECT_EQ(local_watch_dir(), dir());
    keep_local_picture("alarm", kPixels, 2, 1, kKeepAlarmPictures, 1700000000.9);
    const fs::path file = dir() / "alarm-1700000000.pic";
    ASSERT_TRUE(fs::exists(file));
    const std::string stored = test::read_file(file);
    EXPECT_TRUE(core::is_sealed_file(stored));
    const auto bmp = domain::localwatch::bmp_encode_24(kPixels, 2, 1);
    EXPECT_EQ(core::read_sealed_file_strict(file).value(), std::string(bmp.begin(), bmp.end()));
    EXPECT_EQ(test::mode_of(dir()), 0700);

    keep_local_picture("blind", kPixels, 2, 1, kKeepBlindPictures, -5);
    EXPECT_TRUE(fs::exists(dir() / "blind-0.pic")) << "a clock before 1970 reads 0";
}

// The limit applies to one kind at a time and goes by file name, not by file date. Names with
// ten-digit seconds sort by age, so the first ones in order are the oldest.
TEST_F(KeptPictures, KeepsTheNewestOfEachKindAlone) {
    for (int i = 0; i < 3; ++i) keep_local_picture("blind", kPixels, 2, 1, kKeepBlindPictures, 1000 + i);
    fs::create_directories(dir());
    test::write_file(dir() / "alarm-abc.pic", "by hand");   // sorts after every name with digits
    test::write_file(dir() / "alarm-1.bmp", "not a kept picture");
    // With the hand-made file there are 22 alarm pictures for 20 places, so the first two, ending
    // in 00 and 01, go. The hand-made name sorts last and counts as the newest. The .bmp file
    // isn't counted.
    for (int i = 0; i < 21; ++i) keep_local_picture("alarm", kPixels, 2, 1, kKeepAlarmPictures, 1700000000 + i);

    std::set<std::string> want = {"alarm-1.bmp", "blind-1000.pic", "blind-1001.pic", "blind-1002.pic", "alarm-abc.pic"};
    for (int i = 2; i < 21; ++i) want.insert("alarm-" + std::to_string(1700000000 + i) + ".pic");
    EXPECT_EQ(test::names_in(dir()), want) << "20 alarm pictures: the hand-made one deleted last";

    // One more picture pushes out the next oldest, the one ending in 02.
    keep_local_picture("alarm", kPixels, 2, 1, kKeepAlarmPictures, 1700000021);
    EXPECT_FALSE(fs::exists(dir() / "alarm-1700000002.pic"));
    EXPECT_TRUE(fs::exists(dir() / "alarm-abc.pic"));

    keep_local_picture("alarm", kPixels, 2, 1, 0, 1700000030);
    EXPECT_EQ(test::names_in(dir()), (std::set<std::string>{"alarm-1.bmp", "blind-1000.pic", "blind-1001.pic",
                                                            "blind-1002.pic"}))
        << "keeping 0 deletes the one just written too";
}

// Refuses both directions with a fixed error, whose text has to turn up in the warning.
class FailingSealer : public core::Sealer {
public:
    Result<std::string> protect(std::string_view) override { return std::unexpected(Error{"no key for this user"}); }
    Result<std::string> unprotect(std::string_view) override { return std::unexpected(Error{"no key for this user"}); }
};

// The first picture is written with the working sealer, so a file for second 50 is already there
// when the second attempt fails. Leaving it would pass off an older picture as the new one.
TEST_F(KeptPictures, ASealingFailureLeavesNoFileAndOneWarning) {
    keep_local_picture("model", kPixels, 2, 1, kKeepModelPictures, 50);
    auto previous = core::set_sealer(std::make_shared<FailingSealer>());
    test::LogCapture log;
    keep_local_picture("model", kPixels, 2, 1, kKeepModelPictures, 50);
    core::set_sealer(previous);
    EXPECT_FALSE(fs::exists(dir() / "model-50.pic")) << "the same second's older picture goes too";
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARN vantrel::localwatch: local watch: picture not kept, it "
                                                     "couldn't be encrypted: no key for this user"}));
}

// A plain file takes the folder's path, so the folder can't be created. The call gives up without
// a warning and leaves that file as it was.
TEST_F(KeptPictures, NothingWhenTheFolderCantBeMade) {
    fs::create_directories(home.home() / "logs");
    test::write_file(dir(), "a file where the folder should be");
    test::LogCapture log;
    keep_local_picture("alarm", kPixels, 2, 1, kKeepAlarmPictures, 50);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(test::read_file(dir()), "a file where the folder should be");
}

// Sealing replaces a .bmp with a .pic of the same name and leaves other files alone. The content
// isn't checked for being a picture, which is why plain text will do here.
TEST_F(KeptPictures, OldPlainPicturesAreSealedAndTheTemporaryOnesDeleted) {
    fs::create_directories(dir());
    test::write_file(dir() / "alarm-100.bmp", "first picture");
    test::write_file(dir() / "blind-200.bmp", "second picture");
    test::write_file(dir() / "notes.txt", "left alone");
    const fs::path temp = home.root() / "tmp";
    // The temporary folder is looked up through TMPDIR, so pointing it into the test's own root
    // keeps the real one out of reach.
    home.set_env("TMPDIR", temp.string());
    fs::create_directories(temp / kTempPictureFolder);
    test::write_file(temp / kTempPictureFolder / "x.bmp", "plain");
    test::write_file(temp / kTempPictureFolder / "x.txt", "other");

    auto previous = core::set_sealer(std::make_shared<FailingSealer>());
    // The result counts the pictures that were sealed, so it is 0 when both fail. The plain
    // originals have to stay, since no sealed copy exists yet.
    EXPECT_EQ(seal_kept_pictures(), 0u);
    core::set_sealer(previous);
    EXPECT_TRUE(fs::exists(dir() / "alarm-100.bmp")) << "not sealed: kept as it is";
    EXPECT_FALSE(fs::exists(temp / kTempPictureFolder / "x.bmp")) << "the temporary ones go anyway";

    EXPECT_EQ(seal_kept_pictures(), 2u);
    EXPECT_EQ(test::names_in(dir()), (std::set<std::string>{"alarm-100.pic", "blind-200.pic", "notes.txt"}));
    EXPECT_EQ(core::read_sealed_file_strict(dir() / "alarm-100.pic").value(), "first picture");
    EXPECT_EQ(test::names_in(temp / kTempPictureFolder), std::set<std::string>{"x.txt"});
    // A second run finds no plain pictures and changes nothing, so the step can be repeated.
    EXPECT_EQ(seal_kept_pictures(), 0u) << "nothing left to seal";
}

}  // namespace
}  // namespace vantrel::app
