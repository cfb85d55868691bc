/*
 * Carries out the entry decisions that need no window: the mode from the argument count, the
 * loader path, checking or restoring the loader, and comparing the first argument with the launch
 * token. Every loader start goes through StartLoader, which passes the loader path, the arguments,
 * the program directory and a normal window to StartProgram.
 */
#include "LaunchMode.h"

#include "Process.h"
#include "ProgramDir.h"
#include "Settings.h"
#include "Ucommon.h"

namespace lumio::vidora {
namespace {

void StartLoader(const std::string& programDir, std::vector<std::string> args) {
    platform::StartProgram(
        {LoaderPath(programDir), std::move(args), programDir, platform::ShowState::Normal});
}

}  // namespace

LaunchMode ChooseLaunchMode(int argc) {
    // argc counts the program name, so 1 (or 0) means no arguments were given.
    return argc <= 1 ? LaunchMode::Launcher : LaunchMode::Window;
}

std::string LoaderPath(const std::string& programDir) {
    return programDir + platform::ExecutableName("Loading");
}

void CheckLoader(const std::string& loaderPath, const LoaderImage& image) {
    if (GetFileCRCText(loaderPath) != image.crcText) {
        ExtractResourceFile(image.resourceName, loaderPath, true);
    }
}

void RunLauncher(const std::string& programDir, const LoaderImage& image,
                 std::function<void(const std::string&)> writeLoader) {
    const std::string loader = LoaderPath(programDir);
    if (platform::FileExists(loader)) {
        CheckLoader(loader, image);
        // Started even when the rewrite failed: an old loader still updates the installation.
        StartLoader(programDir, {"-load"});
        return;
    }
    // Only an error thrown while writing or starting the loader leads to the browser. A write that
    // throws nothing but leaves no file simply starts nothing.
    try {
        if (writeLoader) {
            writeLoader(loader);
        } else {
            ExtractResourceFile(image.resourceName, loader, true);
        }
        if (platform::FileExists(loader)) {
            StartLoader(programDir, {});
        }
    } catch (...) {
        platform::OpenAddress(DecryptString(settings::StoredSiteAddress(), BadPair::Absorb),
                              platform::ShowState::Maximized);
    }
}

bool NeedsDataCheck(std::string_view firstArgument, std::chrono::system_clock::time_point now) {
    return firstArgument != LaunchToken(now);
}

void StartDataCheck(const std::string& programDir) {
    StartLoader(programDir, {"-checkdata"});
}

}  // namespace lumio::vidora
