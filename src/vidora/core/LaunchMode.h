#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// The program entry's decisions that need no window: which mode to run, the loader check shared
// by entry and close, the launcher run itself and the launch-token check.
namespace lumio::vidora {

enum class LaunchMode { Launcher, Window };

// No argument after the program name: launcher mode; any argument: window mode.
LaunchMode ChooseLaunchMode(int argc);

// Where the loader lives: the program directory + the platform's "Loading" file name.
std::string LoaderPath(const std::string& programDir);

// What the loader check needs: the embedded image's resource name and its expected checksum text.
struct LoaderImage {
    std::string resourceName;  // "TFORM2" in the program
    std::string crcText;       // LoaderCRCText, made by the build from that image
};

// Rewrites the loader from the embedded image when its checksum text differs from the
// expected one (a missing file reads "0000"). Errors are absorbed; callers look at the file.
void CheckLoader(const std::string& loaderPath, const LoaderImage& image);

// Launcher mode: check or restore the loader and start it ("-load" when it was present, no
// argument when it had to be restored). When the restore step fails with an error, the stored
// site address is opened in the browser instead. `writeLoader` writes the embedded image to the
// given path; by default ExtractResourceFile of the image's resource.
void RunLauncher(const std::string& programDir, const LoaderImage& image,
                 std::function<void(const std::string&)> writeLoader = {});

// Whether the window has to ask for the silent data check at close: the first argument is not
// the launch token of `now` (an exact, case-sensitive comparison).
bool NeedsDataCheck(std::string_view firstArgument,
                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The close-time request for the data check: the loader with "-checkdata" in the program
// directory.
void StartDataCheck(const std::string& programDir);

}  // namespace lumio::vidora
