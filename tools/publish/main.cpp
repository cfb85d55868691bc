// lumio-publish: writes the mirror tree of an installation.
//   lumio-publish [options] INSTALL_DIR MIRROR_URL OUT_DIR
// OUT_DIR then holds the enciphered manifest at the manifest path and one ZIP archive per file
// below the archive directory; a web server that serves OUT_DIR at MIRROR_URL is a mirror.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Publish.h"
#include "Settings.h"
#include "Ucommon.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: lumio-publish [options] INSTALL_DIR MIRROR_URL OUT_DIR\n"
        "  --manifest-path PATH  manifest below the mirror (default: the configured one)\n"
        "  --archive-dir DIR     archives below the mirror (default: update/files)\n"
        "  --mode N              check mode of every file: 0 missing, 1 size, 2 checksum (2)\n"
        "  --file-mode PATH=N    check mode of one file, PATH relative to INSTALL_DIR\n"
        "  --exclude PATH        leave a file out (may be repeated)\n");
    return 2;
}

// Backslashes become '/', then every leading "./" is stripped, so ".\\./bin\\app" turns into
// "././bin/app" and then "bin/app". Paths given on the command line should then match however they
// were typed.
std::string Relative(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.rfind("./", 0) == 0)
        path.erase(0, 2);
    return path;
}

// The whole text must be a base-10 integer within the 32-bit range, so "2x" fails. The empty check
// is needed because strtol on "" leaves end at the terminator, which would otherwise pass as 0. On
// failure, mode is left untouched.
bool ParseMode(const std::string& text, int& mode) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    mode = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumio;
    publish::PublishOptions options;
    std::vector<std::string> positional;
    std::string manifestPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This advances i past the option's argument, so the loop does not take that argument as a
        // positional one. It returns null when the option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--manifest-path" || arg == "--archive-dir" || arg == "--mode" ||
            arg == "--file-mode" || arg == "--exclude") {
            const char* v = value();
            if (v == nullptr)
                return Usage();
            if (arg == "--manifest-path") {
                manifestPath = v;
            } else if (arg == "--archive-dir") {
                options.archiveDir = Relative(v);
            } else if (arg == "--mode") {
                if (!ParseMode(v, options.defaultMode))
                    return Usage();
            } else if (arg == "--file-mode") {
                std::string pair = v;
                // The last '=' splits the pair, so a path may itself contain '='. For example,
                // "a=b.exe=1" gives path "a=b.exe" and mode 1.
                auto eq = pair.rfind('=');
                int mode = 0;
                if (eq == std::string::npos || !ParseMode(pair.substr(eq + 1), mode)) {
                    return Usage();
                }
                options.fileModes[Relative(pair.substr(0, eq))] = mode;
            } else {
                options.excluded.insert(Relative(v));
            }
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    // Exactly three positionals are required, in the order INSTALL_DIR, MIRROR_URL, OUT_DIR.
    if (positional.size() != 3)
        return Usage();
    options.installDir = positional[0];
    options.mirrorUrl = positional[1];
    options.outDir = positional[2];

    try {
        // Without --manifest-path, the configured path is deciphered. Any std::exception thrown
        // here or by Publish ends in the catch below.
        options.manifestPath = manifestPath.empty()
                                   ? DecryptString(settings::StoredManifestPath(), BadPair::Raise)
                                   : manifestPath;
        options.manifestPath = Relative(options.manifestPath);
        auto records = publish::Publish(options);
        for (const auto& record : records) {
            // Each record prints as mode, size right-aligned in 10 columns, checksum text
            // left-aligned in 8, then the target path converted to UTF-8.
            std::printf("%d %10d %-8s %s\n", record.checkMode, record.fileSize,
                        record.crcText.c_str(), codepage::AnsiToUtf8(record.targetPath).c_str());
        }
        std::printf("published %zu files; manifest %s/%s\n", records.size(), options.outDir.c_str(),
                    options.manifestPath.c_str());
        return 0;
    } catch (const std::exception& e) {
        // Exit code 1 marks a failed publish, kept apart from 2, which Usage returns for bad
        // arguments.
        std::fprintf(stderr, "lumio-publish: %s\n", e.what());
        return 1;
    }
}
