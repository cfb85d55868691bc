/*
 * Fetches and checks the update manifest, and resolves manifest paths against the installation.
 * Execute holds ManifestLock and downloads the manifest with the configured timeouts. It deciphers
 * each line and keeps the records that LineNeedsUpdate accepts. With none it marks the run
 * finished; otherwise it starts a TCreateMirID with them. Any exception marks the mirror failed,
 * so the window moves on to the next one.
 */
#include "RegisterMirCoreThread.h"

#include <algorithm>
#include <filesystem>

#include "CodePage.h"
#include "CreateMirIDCode.h"
#include "HttpClient.h"
#include "ProgramDir.h"
#include "Ucommon.h"
#include "UpdateManifest.h"

namespace lumio::loading {
namespace {

// True when any '/'-separated component is exactly "..": "a/../b" and "a/.." match, "a..b/c" does
// not. Only '/' separates components here.
bool HasDotDotComponent(const std::string& path) {
    std::size_t start = 0;
    // The <= visits the empty component after a trailing '/' too; start passes size only after the
    // last component.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

TRegisterMirCore::TRegisterMirCore(std::shared_ptr<WizardState> state, std::string url)
    : state_(std::move(state)), FUrl(std::move(url)) {}

void TRegisterMirCore::Execute() {
    std::lock_guard lock(ManifestLock());
    try {
        platform::HttpRequest request;
        request.url = FUrl;
        request.readTimeout = state_->limits.manifestRead;
        request.totalTimeout = state_->limits.manifestTotal;
        request.abort = &StopFlag();
        auto response = platform::HttpGet(request);
        if (!response.Success()) {
            throw std::runtime_error("manifest fetch failed: " + response.errorText);
        }
        FLines = SplitManifestLines(response.body);
        for (const auto& line : FLines) {
            // A finished run or a stop request ends quietly, without marking the mirror failed.
            if (state_->FFinished.load() || StopRequested()) {
                return;
            }
            // With BadPair::Raise a damaged line throws, so, like a bad number field in
            // LineNeedsUpdate, it fails the whole mirror through the catch below.
            std::string record = DecryptString(line, BadPair::Raise);
            if (LineNeedsUpdate(record, state_->programDir())) {
                FNeeded.push_back(std::move(record));
            }
        }
        if (FNeeded.empty()) {
            // Nothing to update: Timer1 closes the window once no worker is busy.
            state_->FFinished.store(true);
        } else {
            WorkerThread::Start<TCreateMirID>(state_, FNeeded);
        }
    } catch (...) {
        // Any failure of the fetch or of a record sends the window to the next mirror.
        state_->FMirrorFailed.store(true);
    }
}

bool LineNeedsUpdate(const std::string& record, const std::string& programDir) {
    // A line without '|' is not a record, e.g. an empty line kept by SplitManifestLines, and needs
    // nothing.
    if (record.find('|') == std::string::npos) {
        return false;
    }
    auto fields = SplitString("|", record);
    if (fields.size() < kRecordFieldCount) {
        return false;
    }
    std::string path = ResolveInstallPath(fields[kFieldTargetPath], programDir);
    // Parsed before the empty-path test, so a bad mode throws even for a path that is refused.
    std::int32_t mode = ParseManifestNumber(fields[kFieldCheckMode]);
    if (path.empty()) {
        return false;
    }
    // An unknown mode needs no update.
    switch (mode) {
        case 0:
            return !platform::FileExists(path);
        case 1:
            return FileSizeDiffers(path, ParseManifestNumber(fields[kFieldFileSize]));
        case 2:
            return FileCRCDiffers(path, fields[kFieldCrcText]);
        default:
            return false;
    }
}

std::string ResolveInstallPath(const std::string& path, const std::string& programDir) {
    // Convert first: a GBK character may end in the byte of '\'.
    std::string text = codepage::AnsiToUtf8(path);
    const bool belowProgramDir = text.starts_with(".\\");
    if (belowProgramDir) {
        std::string rest;
        // Removes every ".\" pair anywhere, not just the first: ".\data\.\x.dat" becomes
        // "data\x.dat".
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, 2, ".\\") == 0) {
                i += 2;
            } else {
                rest += text[i++];
            }
        }
        text = std::move(rest);
    }
#ifdef _WIN32
    if (!belowProgramDir) {
        return text;  // used as it stands
    }
#else
    // '\' becomes '/', so the dot-dot test and the joined path see real separators.
    std::replace(text.begin(), text.end(), '\\', '/');
    if (!belowProgramDir) {
        if (text.starts_with('/')) {
            return text;  // an absolute path is used as it stands
        }
        // E.g. "C:\game\x.dat" becomes "C:/game/x.dat" here and is refused.
        if (text.size() >= 2 && text[1] == ':') {
            return {};  // a drive letter means nothing here
        }
        // A relative path would otherwise depend on the current directory, which the program
        // never uses: it is taken below the program directory as well.
    }
#endif
    if (HasDotDotComponent(text)) {
        return {};
    }
    // Joined without adding a separator, so programDir needs its own trailing one: "/opt/game/"
    // with ".\data\a.dat" gives "/opt/game/data/a.dat" off Windows.
    return programDir + text;
}

std::string DirectoryPart(const std::string& resolvedPath) {
    // "/opt/game/data/a.dat" gives "/opt/game/data/"; a name without any separator gives empty
    // text.
    std::size_t at = resolvedPath.find_last_of("/\\");
    return at == std::string::npos ? std::string() : resolvedPath.substr(0, at + 1);
}

bool FileSizeDiffers(const std::string& path, std::int32_t size) {
    // A missing file always needs the update, whatever the expected size or checksum.
    if (!platform::FileExists(path)) {
        return true;
    }
    // Since GetFileSize64 reports 0 for a directory, a directory matches only an expected size of
    // 0.
    return GetFileSize64(path) != static_cast<std::int64_t>(size);
}

bool FileCRCDiffers(const std::string& path, const std::string& crcText) {
    if (!platform::FileExists(path)) {
        return true;
    }
    return GetFileCRCText(path) != crcText;
}

std::int64_t GetFileSize64(const std::string& path) {
    std::error_code ec;
    auto target = std::filesystem::u8path(path);
    if (!std::filesystem::is_regular_file(target, ec)) {
        return 0;
    }
    auto size = std::filesystem::file_size(target, ec);
    // A size that could not be read also reports 0.
    return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace lumio::loading
