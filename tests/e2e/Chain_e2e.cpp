// The whole start-up chain with the real programs: vidora (launcher and window mode), the Loading
// it carries, the stand-in Player and the demo network with its two mirrors.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "ChainSupport.h"
#include "DemoNetwork.h"
#include "TempDir.h"
#include "Ucommon.h"

namespace lumio::test {
namespace {

// Only a vidora with exactly one argument, a current token, counts as the window.
bool IsWindowWithToken(const InstalledProcess& p) {
    return p.program == "vidora" && p.args.size() == 1 && IsCurrentLaunchToken(p.args[0]);
}

bool IsDataCheck(const InstalledProcess& p) {
    return p.program == "Loading" && !p.args.empty() && p.args[0] == "-checkdata";
}

// rfind(prefix, 0) == 0 is a starts-with test; each matching line adds one.
size_t CountRequests(const DemoNetwork& network, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : network.Requests())
        n += line.rfind(prefix, 0) == 0;
    return n;
}

// The window has loaded its home page once the application site saw the request for "/".
bool WaitForHomePage(const DemoNetwork& network) {
    // The window counts as up once the app site logged at least one request for its root.
    return WaitUntil([&] { return CountRequests(network, "app GET / ") > 0; }, 60s);
}

class ChainTest : public ::testing::Test {
protected:
    // A network with both mirrors serving their own published tree.
    void StartNetwork(std::vector<std::string> extra = {}) {
        // Caller options go first; mirror 2 answers 300 ms late, so mirror 1 should win any race
        // between the two.
        extra.insert(extra.end(), {"--mirror1-dir", install_.mirrorDir(1), "--mirror2-dir",
                                   install_.mirrorDir(2), "--mirror2-delay-ms", "300"});
        network_ = std::make_unique<DemoNetwork>(extra);
        network_->Export();
    }
    // Each mirror gets the release published under its own URL.
    void PublishBoth() {
        ASSERT_TRUE(install_.Publish(1, network_->Setting("LUMIO_MIRROR1_URL")));
        ASSERT_TRUE(install_.Publish(2, network_->Setting("LUMIO_MIRROR2_URL")));
    }
    // vidora without an argument, up to the window it gets started with.
    InstalledProcess RunLauncherToWindow() {
        // The launcher must end with code 0 within 30 s and the window must appear within 90 s; on
        // failure a default process is returned and callers check its pid.
        const pid_t launcher = install_.StartVidora({});
        EXPECT_EQ(ChainInstall::WaitExit(launcher, 30s), std::optional<int>(0));
        auto window = install_.WaitForProcess(IsWindowWithToken, 90s);
        EXPECT_TRUE(window.has_value()) << "vidora was not started with the launch token";
        return window.value_or(InstalledProcess{});
    }

    ChainInstall install_;
    std::unique_ptr<DemoNetwork> network_;
};

TEST_F(ChainTest, LauncherReachesTheWindowWithTheTokenAndNoDataCheckAtClose) {
    install_.WriteBoth("readme.txt", "1.0\n");
    StartNetwork();
    PublishBoth();
    InstalledProcess window = RunLauncherToWindow();
    ASSERT_GT(window.pid, 0);
    EXPECT_TRUE(WaitForHomePage(*network_));
    // The carried Loading is written into the installation by the launcher.
    EXPECT_TRUE(std::filesystem::exists(install_.file("Loading")));  // restored by the launcher
    // Up to date: the manifest was read, no archive fetched.
    EXPECT_EQ(CountRequests(*network_, "mirror1 GET /update/files/"), 0u);
    EXPECT_EQ(CountRequests(*network_, "mirror2 GET /update/files/"), 0u);

    // The mirror request count before SIGTERM must not change afterwards: with the right token
    // closing the window starts no data check.
    const size_t mirrorRequests = CountRequests(*network_, "mirror");
    kill(window.pid, SIGTERM);
    EXPECT_FALSE(install_.WaitForProcess(IsDataCheck, 5s).has_value());
    EXPECT_TRUE(install_.WaitForNoProcess(30s));
    EXPECT_EQ(CountRequests(*network_, "mirror"), mirrorRequests);
}

TEST_F(ChainTest, OutdatedAndMissingFilesAreRestoredFromTheMirror) {
    // The release differs in one file and adds two, so three archives must come down.
    const std::string picture(50000, '\x7f');
    install_.WriteInstalled("readme.txt", "1.0\n");
    install_.WriteRelease("readme.txt", "1.1 \xe6\x96\xb0\n");
    install_.WriteRelease("Web/Loading.jpg", picture);
    install_.WriteRelease("Web/news.html", "<p>new</p>\n");
    StartNetwork();
    PublishBoth();
    InstalledProcess window = RunLauncherToWindow();
    ASSERT_GT(window.pid, 0);
    for (const char* file : {"readme.txt", "Web/Loading.jpg", "Web/news.html"}) {
        EXPECT_EQ(ReadFileBytes(install_.file(file)), ReadFileBytes(install_.releaseDir() + file))
            << file;
    }
    // The faster mirror served them; the work directory is gone.
    EXPECT_EQ(CountRequests(*network_, "mirror1 GET /update/files/"), 3u);
    EXPECT_FALSE(std::filesystem::exists(install_.file("update")));
}

TEST_F(ChainTest, FirstMirrorDownTheSecondIsUsed) {
    install_.WriteRelease("readme.txt", "from mirror 2\n");
    // Mirror 1 runs no server and its URL points at a closed loopback port, so only mirror 2 is
    // published and can answer.
    StartNetwork({"--mirror1-port", "-1"});
    ::setenv("LUMIO_MIRROR1_URL", ClosedLoopbackUrl().c_str(), 1);
    ASSERT_TRUE(install_.Publish(2, network_->Setting("LUMIO_MIRROR2_URL")));
    InstalledProcess window = RunLauncherToWindow();
    ASSERT_GT(window.pid, 0);
    EXPECT_EQ(ReadFileBytes(install_.file("readme.txt")), "from mirror 2\n");
    EXPECT_EQ(CountRequests(*network_, "mirror2 GET /update/files/"), 1u);
}

// With no mirror reachable the launcher still has to bring up the window; the release-only file
// must stay absent.
TEST_F(ChainTest, BothMirrorsDownVidoraStillStarts) {
    install_.WriteRelease("readme.txt", "never arrives\n");
    StartNetwork({"--mirror1-port", "-1", "--mirror2-port", "-1"});
    ::setenv("LUMIO_MIRROR1_URL", ClosedLoopbackUrl().c_str(), 1);
    ::setenv("LUMIO_MIRROR2_URL", ClosedLoopbackUrl().c_str(), 1);
    InstalledProcess window = RunLauncherToWindow();
    ASSERT_GT(window.pid, 0);
    EXPECT_FALSE(std::filesystem::exists(install_.file("readme.txt")));
}

// A wrong token opens the window without any update; the data check only starts after the window
// ends.
TEST_F(ChainTest, WrongTokenRunsTheSilentDataCheckAtClose) {
    install_.WriteInstalled("readme.txt", "old\n");
    install_.WriteRelease("readme.txt", "checked at close\n");
    StartNetwork();
    PublishBoth();
    // "x" is an argument but not a launch token.
    const pid_t window = install_.StartVidora({"x"});
    ASSERT_TRUE(WaitForHomePage(*network_));
    EXPECT_EQ(CountRequests(*network_, "mirror"), 0u);  // no update before the window
    kill(window, SIGTERM);
    EXPECT_EQ(ChainInstall::WaitExit(window, 30s), std::optional<int>(0));

    auto check = install_.WaitForProcess(IsDataCheck, 15s);
    EXPECT_TRUE(check.has_value()) << "Loading -checkdata was not started";
    // The check updates readme.txt within 60 s, then everything from the installation must end.
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFileBytes(install_.file("readme.txt")) == "checked at close\n"; }, 60s));
    EXPECT_TRUE(install_.WaitForNoProcess(60s));
    // The data check starts nothing: no window came back.
    for (const InstalledProcess& p : install_.Processes())
        ADD_FAILURE() << p.program;
}

// A second window with the same token must end within 30 s while the first keeps running.
TEST_F(ChainTest, SecondVidoraHandsOverToTheFirst) {
    StartNetwork();
    const std::string token = LaunchToken();
    const pid_t first = install_.StartVidora({token});
    ASSERT_TRUE(WaitForHomePage(*network_));
    const pid_t second = install_.StartVidora({token});
    EXPECT_TRUE(ChainInstall::WaitExit(second, 30s).has_value()) << "the second did not end";
    // One more second tells whether the first survived the hand-over.
    EXPECT_FALSE(ChainInstall::WaitExit(first, 1s).has_value()) << "the first ended";
    kill(first, SIGTERM);
    EXPECT_TRUE(ChainInstall::WaitExit(first, 30s).has_value());
}

}  // namespace
}  // namespace lumio::test
