/*
 * Tests ExtractResourceFile, which writes a named embedded resource to a path. A known resource
 * must replace a longer existing file with exactly the fixture's bytes, set the owner execute bit
 * and leave no other file behind. An unknown name, a missing parent directory or a read-only
 * directory must leave nothing and throw nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TempDir.h"
#include "TestPaths.h"
#include "Ucommon.h"

namespace lumio {
namespace {

using test::TempDir;

TEST(ExtractResourceFile, WritesTheEmbeddedBytesReplacingTheFile) {
    TempDir dir;
    const std::string expected =
        test::ReadFileBytes(std::string(test::kFixturesDir) + "/resource.bin");
    std::string target = dir.write("out.bin", "old content that is longer than the resource");
    ExtractResourceFile("TESTDATA", target, /*executable=*/true);
    EXPECT_EQ(test::ReadFileBytes(target), expected);
    EXPECT_NE(std::filesystem::status(target).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    // Exactly one entry remains, so no temporary or backup file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ExtractResourceFile, FailuresLeaveNothingAndRaiseNothing) {
    TempDir dir;
    ExtractResourceFile("NO-SUCH-RESOURCE", dir.file("a"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    ExtractResourceFile("TESTDATA", dir.file("missing-dir/a"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing-dir")));
    // Root ignores directory permissions, so the read-only case runs only for other users.
    if (geteuid() != 0) {
        std::filesystem::permissions(
            dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        ExtractResourceFile("TESTDATA", dir.file("a"));
        EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
    }
}

}  // namespace
}  // namespace lumio
