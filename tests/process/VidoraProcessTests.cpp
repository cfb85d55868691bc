#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ProcessSupport.h"
#include "Ucommon.h"

namespace lumio::test {
namespace {
namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lowercase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Runs vidora to its end; it must end by itself (launcher mode shows nothing and has no loop).
int RunToEnd(const InstallDir& install, const Args& args = {}) {
    pid_t pid = install.Start(args);
    auto code = InstallDir::WaitExit(pid, 20s);
    // On timeout the process is killed and -1 is returned, so the caller's comparison with 0 fails
    // as well.
    if (!code) {
        InstallDir::Kill(pid);
        ADD_FAILURE() << "vidora did not end by itself";
        return -1;
    }
    return *code;
}

// Starts the window, waits until it runs, closes it as the session would and waits for its end.
void RunWindowAndClose(const InstallDir& install, const Args& args,
                       const std::function<void()>& whileOpen = {}) {
    pid_t pid = install.Start(args);
    ASSERT_TRUE(install.WaitForInstanceSocket(30s));
    if (whileOpen)
        whileOpen();
    ::kill(pid, SIGTERM);
    auto code = InstallDir::WaitExit(pid, 30s);
    if (!code)
        InstallDir::Kill(pid);
    // An empty optional from a timeout compares unequal to 0, so a hang fails here.
    ASSERT_EQ(code, 0);
}

TEST(Launcher, LoaderPresentAndRightIsStartedWithLoad) {
    InstallDir install;
    install.AddStandin("Loading");
    // The write time proves an identical loader is left untouched rather than rewritten.
    const auto written = fs::last_write_time(install.file("Loading"));
    EXPECT_EQ(RunToEnd(install), 0);
    auto calls = install.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, "Loading");
    EXPECT_EQ(calls[0].workDir, install.dir());
    EXPECT_EQ(calls[0].args, Args{"-load"});
    EXPECT_EQ(fs::last_write_time(install.file("Loading")), written);
}

TEST(Launcher, LoaderPresentAndDifferentIsReplacedThenStartedWithLoad) {
    InstallDir install;
    // An older loader: a script that would record itself under another name.
    {
        std::ofstream out(install.file("Loading"));
        out << "#!/bin/sh\necho old >> \"$(dirname \"$0\")/old.txt\"\n";
    }
    // Made executable so that, if it were started, it would really run.
    fs::permissions(install.file("Loading"), fs::perms::owner_all);
    EXPECT_EQ(RunToEnd(install), 0);
    auto calls = install.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, Args{"-load"});
    EXPECT_TRUE(ReadFileBytes(install.file("Loading")) == StandinBytes());
    EXPECT_FALSE(fs::exists(install.file("old.txt")));
}

TEST(Launcher, LoaderMissingIsRestoredExecutableAndStartedWithoutArguments) {
    InstallDir install;
    // No AddStandin here, so the loader is missing and vidora must write it from its embedded
    // copy.
    EXPECT_EQ(RunToEnd(install), 0);
    auto calls = install.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(calls[0].workDir, install.dir());
    EXPECT_TRUE(ReadFileBytes(install.file("Loading")) == StandinBytes());
    // Nothing half-written is left beside it.
    for (const auto& entry : fs::directory_iterator(install.dir())) {
        // No name with ".part" may remain, which shows that no temporary file of the restore is
        // left over.
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
    }
}

TEST(Launcher, LoaderThatCannotBeWrittenStartsNothingAndEnds) {
    InstallDir install;
    // Something that is not a file in the loader's place: the restore cannot succeed.
    fs::create_directory(install.file("Loading"));
    EXPECT_EQ(RunToEnd(install), 0);
    // Absence of a call cannot be waited for, so the test gives any started loader half a second
    // to record before checking.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(install.Calls().empty());
    // Root ignores directory permissions, so the read-only case runs only for other users.
    if (::geteuid() != 0) {
        // A directory the user cannot write (root writes anywhere, so only without root).
        InstallDir readOnly;
        fs::permissions(readOnly.dir(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(RunToEnd(readOnly), 0);
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(fs::exists(readOnly.file("Loading")));
        EXPECT_TRUE(readOnly.Calls().empty());
    }
}

TEST(Window, AWrongTokenStartsTheDataCheckAtClose) {
    // Two wrong tokens: an arbitrary one, and the right one lowercased, which must also count as
    // wrong.
    for (const std::string& token : {std::string("x"), Lowercase(LaunchToken())}) {
        InstallDir install;
        install.AddStandin("Loading");
        RunWindowAndClose(install, {token});
        auto calls = install.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1u) << token;
        EXPECT_EQ(calls[0].program, "Loading");
        EXPECT_EQ(calls[0].args, Args{"-checkdata"});
        EXPECT_EQ(calls[0].workDir, install.dir());
    }
}

TEST(Window, TheRightTokenStartsNothingAndALoaderDeletedMeanwhileIsWrittenBack) {
    InstallDir install;
    install.AddStandin("Loading");
    const std::string token = LaunchToken();
    // The loader is deleted while the window is open. With the right token, close must write it
    // back but start nothing.
    RunWindowAndClose(install, {token}, [&] { fs::remove(install.file("Loading")); });
    // The token is read again. If it changed during the run, the token passed was no longer right
    // and the checks below would not hold.
    if (LaunchToken() != token) {
        GTEST_SKIP() << "the hour changed during the test";
    }
    EXPECT_TRUE(ReadFileBytes(install.file("Loading")) == StandinBytes());
    EXPECT_NE(fs::status(install.file("Loading")).permissions() & fs::perms::owner_exec,
              fs::perms::none);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(install.Calls().empty());
}

TEST(Window, ASecondInstanceHandsOverAndEndsWithoutCloseDuties) {
    InstallDir install;
    install.AddStandin("Loading");
    // The first instance gets a wrong token, so its own close must start "-checkdata".
    pid_t first = install.Start({"x"});
    ASSERT_TRUE(install.WaitForInstanceSocket(30s));

    // The second instance finds the first's socket, must end by itself with 0, and must record no
    // call.
    pid_t second = install.Start({"y"});
    auto code = InstallDir::WaitExit(second, 20s);
    if (!code)
        InstallDir::Kill(second);
    EXPECT_EQ(code, 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(install.Calls().empty()) << "the second instance ran close duties";
    // A 0 ms wait returns nothing while the process still runs, so this checks that the first
    // instance survived the hand-over.
    EXPECT_EQ(InstallDir::WaitExit(first, 0ms), std::nullopt) << "the first instance ended";

    ::kill(first, SIGTERM);
    code = InstallDir::WaitExit(first, 30s);
    if (!code)
        InstallDir::Kill(first);
    EXPECT_EQ(code, 0);
    // The single "-checkdata" call can only come from the first instance's close, since none was
    // recorded before it.
    auto calls = install.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, Args{"-checkdata"});
}

TEST(Window, AStaleSocketOfACrashedInstanceDoesNotBlockTheNextStart) {
    InstallDir install;
    install.AddStandin("Loading");
    pid_t crashed = install.Start({"x"});
    ASSERT_TRUE(install.WaitForInstanceSocket(30s));
    // SIGKILL gives no chance to clean up, so the socket file stays behind.
    InstallDir::Kill(crashed);
    ASSERT_TRUE(fs::exists(install.InstanceSocket()));  // left behind

    pid_t next = install.Start({"x"});
    // The new instance takes over and keeps running with its window.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(InstallDir::WaitExit(next, 0ms), std::nullopt);
    ::kill(next, SIGTERM);
    auto code = InstallDir::WaitExit(next, 30s);
    if (!code)
        InstallDir::Kill(next);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(install.WaitForCalls(1).size(), 1u);  // its own close duties ran
}

}  // namespace
}  // namespace lumio::test
