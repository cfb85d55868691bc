/*
 * Tests the argument text handed to the player. The built-in layouts join fourteen fields, and the
 * custom layout eight, with a fixed separator in the ANSI code page. StartPlayer gives the
 * encrypted argument as the only parameter of the player executable in the program directory, and
 * starts nothing when that file is missing. A start hook records each request instead of running a
 * process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CodePage.h"
#include "PlayerHandOff.h"
#include "Process.h"
#include "ProgramDir.h"
#include "TempDir.h"
#include "Ucommon.h"

namespace lumio::vidora {
namespace {

using codepage::Ansi;

TEST(PlayerArgument, SeparatorIsTheGbkBytes) {
    EXPECT_EQ(PlayerFieldSeparator(), "\xA9\xA7");
}

// Each built-in layout holds title, mode and address, then an empty field and fixed numbers; the
// cases differ only in title, mode and address, including an empty address.
TEST(PlayerArgument, BuiltInLayoutsHaveFourteenFields) {
    struct Case {
        std::string built, title, mode, address;
    };
    const std::string link =
        "ed2k://|file|" + Ansi("电影") + ".avi|1024|0123456789ABCDEF0123456789ABCDEF|";
    const std::vector<Case> cases = {
        {PlayLinkArgument("magnet:?xt=urn:btih:ABC"), Ansi("Lumio云点播"), "1",
         "magnet:?xt=urn:btih:ABC"},
        {PlayAdFreeArgument("XMTIzNDU2"), Ansi("去广告播视频"), "3", "XMTIzNDU2"},
        {PlayAdFreeArgument(""), Ansi("去广告播视频"), "3", ""},
    };
    for (const auto& c : cases) {
        // Splitting on the separator must give exactly fourteen fields; a missing or extra
        // separator shows up as a size mismatch.
        auto fields = SplitString("\xA9\xA7", c.built);
        ASSERT_EQ(fields.size(), 14u) << c.built;
        const std::vector<std::string> expected = {c.title, c.mode, c.address, "",  "0", "0", "980",
                                                   "600",   "0",    "0",       "0", "0", "0", "0"};
        EXPECT_EQ(fields, expected);
    }
    // The whole text of the play layout, byte for byte.
    EXPECT_EQ(PlayLinkArgument("L"), Ansi("Lumio云点播┃1┃L┃┃0┃0┃980┃600┃0┃0┃0┃0┃0┃0"));
    // A separator inside a field is not escaped: it shifts the fields after it.
    EXPECT_EQ(SplitString("\xA9\xA7", PlayLinkArgument(link + "\xA9\xA7")).size(), 15u);
}

// The custom layout keeps the title, forces a "0" second field and an empty fourth field, and
// leaves Atitle out, so setting it changes nothing.
TEST(PlayerArgument, CustomLayoutHasEightFieldsAndIgnoresAtitle) {
    EXPECT_EQ(PlayCustomArgument({}), Ansi("┃0┃┃┃┃┃┃"));
    CustomPlayRequest r{"T", "", "http://a/b", "1", "2", "640", "480"};
    EXPECT_EQ(PlayCustomArgument(r), Ansi("T┃0┃http://a/b┃┃1┃2┃640┃480"));
    CustomPlayRequest withAtitle = r;
    withAtitle.Atitle = "anything";
    EXPECT_EQ(PlayCustomArgument(withAtitle), PlayCustomArgument(r));
}

class StartPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetStartProgramHook(
            [this](const platform::StartRequest& r) { starts.push_back(r); });
    }
    void TearDown() override { platform::SetStartProgramHook({}); }
    test::TempDir dir;
    std::vector<platform::StartRequest> starts;
};

// The dummy script only has to exist, because the hook records the start and does not run it. The
// cipher text is twice as long as the argument, and DecryptString with BadPair::Raise gives the
// argument back.
TEST_F(StartPlayerTest, StartsPlayerWithTheCipherTextAsItsOnlyParameter) {
    dir.write(platform::ExecutableName("Player"), "#!/bin/sh\n");
    const std::string argument = PlayLinkArgument("L");
    ASSERT_TRUE(StartPlayer(dir.file(), argument));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, dir.file(platform::ExecutableName("Player")));
    ASSERT_EQ(starts[0].args.size(), 1u);
    EXPECT_EQ(starts[0].args[0], EncryptString(argument));
    EXPECT_EQ(starts[0].args[0].size(), 2 * argument.size());
    EXPECT_EQ(DecryptString(starts[0].args[0], BadPair::Raise), argument);
    EXPECT_EQ(starts[0].workDir, dir.file());
}

// With no player file, StartPlayer returns false and makes no start request.
TEST_F(StartPlayerTest, MissingPlayerStartsNothing) {
    EXPECT_FALSE(StartPlayer(dir.file(), PlayLinkArgument("L")));
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace lumio::vidora
