#pragma once

// The manifest thread: fetches the update manifest from the mirror in use, checks every listed
// file against the installation and hands the records that need updating to the download thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WizardState.h"
#include "WorkerThread.h"

namespace lumio::loading {

class TRegisterMirCore : public platform::WorkerThread {
public:
    TRegisterMirCore(std::shared_ptr<WizardState> state, std::string url);

protected:
    void Execute() override;

private:
    std::shared_ptr<WizardState> state_;
    std::vector<std::string> FLines;   // raw manifest lines
    std::vector<std::string> FNeeded;  // deciphered records that need updating
    std::string FUrl;
};

// The check of one deciphered record. Throws EManifestNumber for a check mode that is not a
// number, or a size that is not a number in a mode-1 record.
bool LineNeedsUpdate(const std::string& record, const std::string& programDir);

// Turns a manifest path (ANSI, '\' as separator) into the UTF-8 path to use. A path beginning
// with ".\" lies in the program directory: every ".\" in it is removed and the rest appended to
// programDir. Returns an empty text for a path that must not be used: a ".." component in a path
// below the program directory, or a drive letter where there are no drives.
std::string ResolveInstallPath(const std::string& path, const std::string& programDir);

// The directory part of a resolved path, up to and including its last separator.
std::string DirectoryPart(const std::string& resolvedPath);

bool FileSizeDiffers(const std::string& path, std::int32_t size);
bool FileCRCDiffers(const std::string& path, const std::string& crcText);
// 0 when nothing or a directory is found.
std::int64_t GetFileSize64(const std::string& path);

}  // namespace lumio::loading
