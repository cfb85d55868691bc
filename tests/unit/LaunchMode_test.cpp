/*
 * Tests the launcher's startup decisions. The argument count picks launcher or window mode.
 * RunLauncher compares the loader in the program directory with the embedded image, then keeps,
 * rewrites or restores it and starts it with or without "-load". The tests also cover a failed
 * write and a restore step that throws. The fixture swaps program starting and address opening for
 * hooks that only record each request, so every test inspects requests rather than processes.
 * CheckLoader, StartDataCheck and the hourly token of NeedsDataCheck are tested alongside.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <vector>

#include "LaunchMode.h"
#include "Process.h"
#include "ProgramDir.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "Ucommon.h"

namespace lumio::vidora {
namespace {

using test::TempDir;

// Records the start and open requests instead of running anything.
class LauncherTest : public ::testing::Test {
protected:
    // The hooks capture this, so TearDown must clear them before the fixture dies, or a later test
    // would write into a destroyed object.
    void SetUp() override {
        platform::SetStartProgramHook(
            [this](const platform::StartRequest& r) { starts.push_back(r); });
        platform::SetOpenAddressHook([this](const std::string& a) { opened.push_back(a); });
        // image pairs a name with the CRC text of the fixture, and embedded holds that fixture's
        // bytes, so a loader written from embedded is exactly what image describes.
        image = {"TESTDATA", GetFileCRCText(std::string(test::kFixturesDir) + "/resource.bin")};
        embedded = test::ReadFileBytes(std::string(test::kFixturesDir) + "/resource.bin");
    }
    void TearDown() override {
        platform::SetStartProgramHook({});
        platform::SetOpenAddressHook({});
    }
    // Path of the loader inside the temporary directory, as LoaderPath derives it; tests compare
    // both the started program and the file contents with it.
    std::string loader() const { return LoaderPath(dir.file()); }

    TempDir dir;
    LoaderImage image;
    std::string embedded;
    std::vector<platform::StartRequest> starts;
    std::vector<std::string> opened;
};

// The count includes the program's own name, so 1 means no argument; 0 also gives Launcher, and
// any count above 1 gives Window.
TEST(ChooseLaunchMode, NoArgumentIsLauncherAnyArgumentIsWindow) {
    EXPECT_EQ(ChooseLaunchMode(1), LaunchMode::Launcher);
    EXPECT_EQ(ChooseLaunchMode(0), LaunchMode::Launcher);
    EXPECT_EQ(ChooseLaunchMode(2), LaunchMode::Window);
    EXPECT_EQ(ChooseLaunchMode(5), LaunchMode::Window);
}

// The loader is written with the embedded bytes, so its CRC matches; an unchanged modification
// time shows RunLauncher did not rewrite it.
TEST_F(LauncherTest, LoaderPresentAndRightIsStartedWithLoadAndLeftAlone) {
    dir.write(platform::ExecutableName("Loading"), embedded);
    const auto before = std::filesystem::last_write_time(loader());
    RunLauncher(dir.file(), image);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, loader());
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"-load"});
    EXPECT_EQ(starts[0].workDir, dir.file());
    EXPECT_EQ(std::filesystem::last_write_time(loader()), before);
    EXPECT_TRUE(opened.empty());
}

// Mismatched contents are replaced with the embedded bytes and made executable by the owner, and
// because a loader already existed the start still passes "-load".
TEST_F(LauncherTest, LoaderPresentAndDifferentIsRewrittenThenStartedWithLoad) {
    dir.write(platform::ExecutableName("Loading"), "an older loader");
    RunLauncher(dir.file(), image);
    EXPECT_EQ(test::ReadFileBytes(loader()), embedded);
    EXPECT_NE(std::filesystem::status(loader()).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"-load"});
}

// With no loader at all, RunLauncher writes one and starts it with an empty argument list, unlike
// the two "-load" cases above.
TEST_F(LauncherTest, LoaderMissingIsRestoredThenStartedWithoutArguments) {
    RunLauncher(dir.file(), image);
    EXPECT_EQ(test::ReadFileBytes(loader()), embedded);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].args.empty());
    EXPECT_EQ(starts[0].workDir, dir.file());
    // Written beside and renamed: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(LauncherTest, LoaderThatCannotBeWrittenStartsNothing) {
    // A directory in the loader's place: the write fails the way an unwritable directory does.
    std::filesystem::create_directory(dir.file(platform::ExecutableName("Loading")));
    // The failed write stops RunLauncher before any start, and it does not fall back to opening
    // the site either.
    RunLauncher(dir.file(), image);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(opened.empty());
}

// A restore function that throws leads to no start and to one opening of the address in
// LUMIO_SITE_URL; the variable is removed right after so no other test sees it.
TEST_F(LauncherTest, AnErrorInTheRestoreStepOpensTheSite) {
    setenv("LUMIO_SITE_URL", "http://127.0.0.1:9/site/", 1);
    RunLauncher(dir.file(), image, [](const std::string&) { throw std::runtime_error("disk"); });
    unsetenv("LUMIO_SITE_URL");
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:9/site/"});
}

// The first call writes the missing loader; the second finds a matching one and leaves its time
// untouched; neither call starts anything.
TEST_F(LauncherTest, CheckLoaderRestoresADeletedLoaderAndKeepsARightOne) {
    CheckLoader(loader(), image);
    EXPECT_EQ(test::ReadFileBytes(loader()), embedded);
    const auto before = std::filesystem::last_write_time(loader());
    CheckLoader(loader(), image);
    EXPECT_EQ(std::filesystem::last_write_time(loader()), before);
    EXPECT_TRUE(starts.empty());
}

// StartDataCheck starts the loader with "-checkdata" from the program directory, even though no
// loader file was written here.
TEST_F(LauncherTest, DataCheckStartsTheLoaderWithCheckdata) {
    StartDataCheck(dir.file());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, loader());
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"-checkdata"});
    EXPECT_EQ(starts[0].workDir, dir.file());
}

// Builds a time point from local calendar fields; tm_isdst = -1 lets mktime decide daylight
// saving, so the hour stays as written in local time.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int min) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A token made at 13:59 passes at 13:59 but fails at 14:00, so it holds only within its hour; the
// comparison is case sensitive, and a wrong or empty token always asks for a check.
TEST(NeedsDataCheck, OnlyTheExactTokenOfTheHourPasses) {
    const auto at1359 = LocalTime(2026, 3, 9, 13, 59);
    const auto at1400 = LocalTime(2026, 3, 9, 14, 0);
    const std::string token13 = LaunchToken(at1359);
    std::string lower = token13;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(lower, token13);  // the token has hexadecimal letters to fold

    EXPECT_FALSE(NeedsDataCheck(token13, at1359));
    EXPECT_TRUE(NeedsDataCheck(token13, at1400));
    EXPECT_TRUE(NeedsDataCheck(lower, at1359));
    EXPECT_TRUE(NeedsDataCheck("x", at1359));
    EXPECT_TRUE(NeedsDataCheck("", at1359));
}

}  // namespace
}  // namespace lumio::vidora
