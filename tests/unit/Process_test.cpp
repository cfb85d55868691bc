/*
 * Tests the process helpers against real processes. ProgramDir gives the test executable's
 * directory with a trailing slash. StartProgram runs a script with literal arguments in a chosen
 * working directory and leaves no child to reap. OpenAddress runs the opener named in
 * LUMIO_URL_OPENER, or hands the address to a hook when one is set.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Process.h"
#include "ProgramDir.h"
#include "TempDir.h"

namespace lumio::platform {
namespace {

using test::TempDir;

// Waits up to 10 s for a file to appear with content.
std::string WaitForFile(const std::string& path) {
    // Empty content counts as not ready, because the shell creates the output file before writing
    // to it.
    for (int i = 0; i < 200; ++i) {
        std::string content = test::ReadFileBytes(path);
        if (!content.empty())
            return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

TEST(ProgramDir, IsTheExecutablesDirectoryWithSeparator) {
    std::string dir = ProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // This relies on the test binary being named unit_tests.
    EXPECT_TRUE(std::filesystem::exists(dir + "unit_tests"));
}

TEST(StartProgram, RunsWithArgumentsAndDirectoryAndLeavesNoZombie) {
    TempDir dir;
    std::string script =
        dir.write("run.sh", "#!/bin/sh\npwd > out.txt\nprintf '%s|' \"$@\" >> out.txt\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // "$(echo no)" must arrive unexpanded and "two words" as one argument, which shows the
    // arguments never pass through a shell.
    StartRequest request{script, {"-load", "two words", "$(echo no)"}, dir.file()};
    // The script writes its working directory and then each argument followed by '|', so the file
    // shows both the directory and the exact argument split.
    ASSERT_TRUE(StartProgram(request));
    std::string out = WaitForFile(dir.file("out.txt"));
    EXPECT_NE(out.find(dir.path().string() + "\n"), std::string::npos);
    EXPECT_NE(out.find("-load|two words|$(echo no)|"), std::string::npos);
    // No child of ours is left to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(OpenAddress, UsesTheOpenerFromTheEnvironment) {
    TempDir dir;
    std::string opener =
        dir.write("opener.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    setenv("LUMIO_URL_OPENER", opener.c_str(), 1);
    // The space, '?' and '&' must reach the opener unchanged as its single argument.
    ASSERT_TRUE(OpenAddress("http://127.0.0.1:1/a b?x=1&y=2"));
    unsetenv("LUMIO_URL_OPENER");
    EXPECT_EQ(WaitForFile(dir.file("opened")), "http://127.0.0.1:1/a b?x=1&y=2");
}

TEST(OpenAddress, HookReplacesTheBrowser) {
    std::string seen;
    // With a hook set, no opener process runs; the hook is cleared again so later tests use the
    // real path.
    SetOpenAddressHook([&](const std::string& a) { seen = a; });
    OpenAddress("http://x/");
    SetOpenAddressHook({});
    EXPECT_EQ(seen, "http://x/");
}

}  // namespace
}  // namespace lumio::platform
