// lumio-publish's mirror tree read back by the updater's engine (a silent run), over the demo
// network's mirror: what matches stays, what changed or is missing comes back byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DemoNetwork.h"
#include "HeadlessLoader.h"
#include "TempDir.h"
#include "WorkerThread.h"

namespace lumio::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PublishRoundTripTest : public ::testing::Test {
protected:
    // One mirror directory and no delay on mirror 2; the site address is pointed at loopback port
    // 9 instead of the demo network.
    void SetUp() override {
        network_ = std::make_unique<DemoNetwork>(std::vector<std::string>{
            "--mirror-dir", temp_.file("mirror"), "--mirror2-delay-ms", "0"});
        network_->Export();
        ::setenv("LUMIO_SITE_URL", "http://127.0.0.1:9/", 1);
    }
    // Every worker the loader started must finish within 10 s after each test.
    void TearDown() override { EXPECT_TRUE(platform::WorkerThread::WaitForAll(10s)); }

    // Options go before the three positional arguments, each single-quoted; a nonzero exit fails
    // the test at once.
    void Publish(const std::vector<std::string>& options = {}) {
        std::string command = std::string("'") + LUMIO_LUMIO_PUBLISH_EXE + "'";
        for (const std::string& o : options)
            command += " '" + o + "'";
        command += " '" + temp_.file("release") + "' '" + network_->Setting("LUMIO_MIRROR1_URL") +
                   "' '" + temp_.file("mirror") + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The silent data check over the installation, to its end.
    void RunUpdater() {
        // The shared stop flag is cleared before each run, so a stop left from earlier does not
        // end this one.
        platform::WorkerThread::ResetStopFlag();
        loading::HeadlessLoader loader(temp_.file("install") + "/", {"-checkdata"});
        ASSERT_TRUE(loader.Run(60s));
    }
    // Counts archive requests from any mirror, since the match is anywhere in the line.
    size_t ArchivesFetched() const {
        size_t n = 0;
        for (const std::string& line : network_->Requests())
            n += line.find(" GET /update/files/") != std::string::npos;
        return n;
    }
    std::string Installed(const std::string& relative) const {
        return ReadFileBytes(temp_.file("install/" + relative));
    }

    TempDir temp_;
    std::unique_ptr<DemoNetwork> network_;
};

TEST_F(PublishRoundTripTest, AnInstallationThatMatchesNeedsNothing) {
    // Both trees get identical files, including a non-ASCII name and an empty file.
    for (const char* root : {"install/", "release/"}) {
        temp_.write(std::string(root) + "readme.txt", "1.0\n");
        temp_.write(std::string(root) + "Web/Loading.jpg", std::string(20000, 'j'));
        temp_.write(std::string(root) + "中文.txt", "中文\n");
        temp_.write(std::string(root) + "empty", "");
    }
    Publish();
    RunUpdater();
    EXPECT_EQ(ArchivesFetched(), 0u);
    EXPECT_EQ(Installed("readme.txt"), "1.0\n");
}

TEST_F(PublishRoundTripTest, ChangedAndMissingFilesComeBackByteForByte) {
    std::string picture;
    // 70000 bytes cycling through 0 to 250, e.g. i = 36 gives 252 % 251 = 1, so the picture is not
    // one repeated byte.
    for (int i = 0; i < 70000; ++i)
        picture += static_cast<char>(i * 7 % 251);
    temp_.write("install/readme.txt", "1.0\n");
    temp_.write("install/same-size.txt", "AAAA");  // mode 1: only the size is compared
    temp_.write("install/present.txt", "old");     // mode 0: only presence is checked
    temp_.write("install/Web/Loading.jpg", "old picture");

    temp_.write("release/readme.txt", "1.1 新版\r\n");
    temp_.write("release/same-size.txt", "BBBB");
    temp_.write("release/present.txt", "new");
    temp_.write("release/Web/Loading.jpg", picture);
    temp_.write("release/Web/新闻.html", "<p>新</p>\n");
    // The execute bit is set in the release and must survive the round trip.
    const std::string program = temp_.write("release/tool", "#!/bin/sh\necho ok\n");
    ::chmod(program.c_str(), 0755);
    // With these modes the size-only and presence-only files keep their old contents despite
    // different bytes.
    Publish({"--file-mode", "same-size.txt=1", "--file-mode", "present.txt=0"});
    RunUpdater();

    for (const char* file : {"readme.txt", "Web/Loading.jpg", "Web/新闻.html", "tool"}) {
        EXPECT_EQ(Installed(file), ReadFileBytes(temp_.file(std::string("release/") + file)))
            << file;
    }
    EXPECT_EQ(Installed("same-size.txt"), "AAAA");
    EXPECT_EQ(Installed("present.txt"), "old");
    // Four archives: readme.txt, Loading.jpg, the new html page and tool.
    EXPECT_EQ(ArchivesFetched(), 4u);
    // A program arrives as a program.
    auto perms = fs::status(fs::u8path(temp_.file("install/tool"))).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(temp_.file("install/update")));  // the work directory is removed
}

}  // namespace
}  // namespace lumio::test
