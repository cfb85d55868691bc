// The updater as a real program: its visible and silent runs end to end against the fixture
// server, with a stand-in vidora that records the arguments it was started with.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "FixtureServer.h"
#include "TempDir.h"
#include "Ucommon.h"
#include "UpdateManifest.h"
#include "ZipBuilder.h"

// environ is this process's own environment; Run appends all of it after the test's entries, so
// the child sees everything else unchanged.
extern char** environ;

namespace lumio::loading {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FixtureServer;
using test::ReadFileBytes;
using test::TempDir;

// Writes an executable shell script.
void WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
    std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
    // Adds owner read, write and execute on top of the file's existing mode, so the script can be
    // run directly through its shebang line.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Result of one Run: a failed spawn or a run killed at the limit returns it untouched (exited
// false, code -1, took zero), and a child that died by a signal keeps code -1.
struct Outcome {
    bool exited = false;
    int code = -1;
    std::chrono::milliseconds took{};
};

class LoadingProcessTest : public ::testing::Test {
protected:
    // One server is shared by every test in the suite; SetUp clears its contents before each test,
    // so no test sees another's responses.
    static void SetUpTestSuite() { server_ = std::make_unique<FixtureServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        server_->Clear();
        // Loading is copied into the fresh program_ directory, so whatever it writes beside itself
        // (data/, update/, vidora.args) starts empty in every test.
        fs::copy_file(LUMIO_LOADING_EXE, program_.file("Loading"));
        // The stand-in vidora and browser write what they were given next to themselves.
        WriteScript(program_, "vidora",
                    "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/vidora.args\"");
        // The opener lives in tools_, apart from program_, so its "opened" file cannot be mistaken
        // for output of Loading or vidora.
        WriteScript(tools_, "opener", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/opened\"");
        // Both mirrors point at the fixture server and the site at a closed loopback port; tests
        // override single entries through Run's extraEnv, which is placed ahead of these.
        env_ = {
            "LUMIO_MIRROR1_URL=" + server_->Url("/m1/"),
            "LUMIO_MIRROR2_URL=" + server_->Url("/m2/"), "LUMIO_MANIFEST_PATH=update/filelist.dat",
            "LUMIO_SITE_URL=http://127.0.0.1:9/site/", "LUMIO_URL_OPENER=" + tools_.file("opener")};
        // One file to update, from mirror 1.
        const std::string zip = tools_.file("app.zip");
        // The zip holds one entry, app.dat with the text "fresh"; a successful run is expected to
        // leave exactly that text in data/app.dat.
        test::WriteZip(zip, {{.name = "app.dat", .data = "fresh"}});
        server_->Set("/app.zip", ReadFileBytes(zip));
        // Only mirror 1 gets a manifest; its single entry targets .\data\app.dat and downloads
        // /app.zip from the same server.
        server_->Set(
            "/m1/update/filelist.dat",
            WriteManifest({{".\\data\\app.dat", 0, "", server_->Url("/app.zip"), 100, 0}}));
    }

    // Runs Loading with args and the environment, waiting at most `limit`.
    Outcome Run(std::vector<std::string> args, std::vector<std::string> extraEnv = {},
                std::chrono::milliseconds limit = 60s) {
        // argv[0] is the full path of the copy; posix_spawn does not search PATH, so the path
        // itself must point at the program.
        std::vector<std::string> argvText{program_.file("Loading")};
        argvText.insert(argvText.end(), args.begin(), args.end());
        // getenv takes the first entry of a name: the most specific ones go first.
        std::vector<std::string> envText = extraEnv;
        envText.insert(envText.end(), env_.begin(), env_.end());
        for (char** e = environ; *e; ++e)
            envText.emplace_back(*e);
        // These pointers point into argvText and envText, which must stay alive and unchanged
        // until posix_spawn returns; both arrays end with nullptr as exec requires.
        std::vector<char*> argv, envp;
        for (auto& a : argvText)
            argv.push_back(a.data());
        for (auto& e : envText)
            envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        Outcome outcome;
        auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        // posix_spawn reports failure through its return value; on failure the default Outcome
        // goes back, with exited false.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            return outcome;
        }
        int status = 0;
        // Polls every 20 ms, since waitpid with WNOHANG returns 0 while the child runs; past the
        // limit the child is killed and reaped so it leaves no zombie.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > limit) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return outcome;
            }
            std::this_thread::sleep_for(20ms);
        }
        outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        outcome.exited = WIFEXITED(status);
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    // The detached stand-ins write a moment after Loading has ended.
    static std::string WaitForFile(const std::string& path, std::chrono::milliseconds limit = 5s) {
        // Treats an empty read as not yet written and returns the first non-empty content, or an
        // empty string once the limit passes.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::string text = ReadFileBytes(path);
            if (!text.empty())
                return text;
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }

    TempDir program_;
    TempDir tools_;
    std::vector<std::string> env_;
    static std::unique_ptr<FixtureServer> server_;
};
// The shared server needs this out-of-class definition; it is created in SetUpTestSuite and
// released in TearDownTestSuite.
std::unique_ptr<FixtureServer> LoadingProcessTest::server_;

TEST_F(LoadingProcessTest, VisibleRunUpdatesAndStartsVidoraWithTheToken) {
    // The same checks run for "-load" and for no arguments, so both count as the visible run; data
    // and vidora.args are removed first so the second pass cannot pass on the first pass's output.
    for (auto args : std::vector<std::vector<std::string>>{{"-load"}, {}}) {
        fs::remove_all(program_.file("data"));
        fs::remove(program_.file("vidora.args"));
        // The token is read before and after the run and either value is accepted, so the check
        // holds even if LaunchToken changes while Loading runs.
        const std::string before = LaunchToken();
        auto outcome = Run(args);
        const std::string after = LaunchToken();
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(ReadFileBytes(program_.file("data/app.dat")), "fresh");
        EXPECT_FALSE(fs::exists(program_.file("update")));
        std::string started = WaitForFile(program_.file("vidora.args"));
        EXPECT_TRUE(started == before + "\n" || started == after + "\n") << started;
        EXPECT_FALSE(fs::exists(tools_.file("opened")));
    }
}

TEST_F(LoadingProcessTest, CheckDataStartsNothingAndNeedsNoDisplay) {
    // A platform plugin that does not exist: any attempt to make a window would abort.
    auto outcome = Run({"-checkdata"}, {"QT_QPA_PLATFORM=no-such-platform", "DISPLAY="});
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(ReadFileBytes(program_.file("data/app.dat")), "fresh");
    EXPECT_FALSE(fs::exists(program_.file("update")));
    // vidora would be started detached and write a moment after Loading exits, so the test waits
    // 500 ms before checking that nothing was started.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(program_.file("vidora.args")));
    EXPECT_FALSE(fs::exists(tools_.file("opened")));
}

TEST_F(LoadingProcessTest, BothMirrorsDownStillEndsTheRun) {
    for (const char* mode : {"-load", "-checkdata"}) {
        fs::remove(program_.file("vidora.args"));
        // A leftover update/0.zip is planted on each pass; even with both mirrors down, the run is
        // expected to remove update/.
        program_.write("update/0.zip", "leftover of an earlier run");
        auto outcome = Run({mode}, {"LUMIO_MIRROR1_URL=http://127.0.0.1:1/",
                                    "LUMIO_MIRROR2_URL=http://127.0.0.1:1/"});
        ASSERT_TRUE(outcome.exited) << mode;
        EXPECT_LT(outcome.took, 30s);
        EXPECT_FALSE(fs::exists(program_.file("data/app.dat")));
        EXPECT_FALSE(fs::exists(program_.file("update"))) << mode;
        bool visible = std::string(mode) == "-load";
        // Only -load should start vidora, so it gets 5 s to appear; -checkdata gets 500 ms to show
        // that nothing appeared.
        EXPECT_EQ(!WaitForFile(program_.file("vidora.args"), visible ? 5s : 500ms).empty(),
                  visible);
    }
}

TEST_F(LoadingProcessTest, MissingVidoraOpensTheSiteInTheBrowser) {
    fs::remove(program_.file("vidora"));
    auto outcome = Run({"-load"});
    ASSERT_TRUE(outcome.exited);
    // Without vidora, -load is expected to pass LUMIO_SITE_URL to the opener, which records its
    // arguments one per line.
    EXPECT_EQ(WaitForFile(tools_.file("opened")), "http://127.0.0.1:9/site/\n");
}

}  // namespace
}  // namespace lumio::loading
