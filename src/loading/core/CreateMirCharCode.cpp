#include "CreateMirCharCode.h"

#include <filesystem>

#include "CodePage.h"
#include "ZipReader.h"

namespace lumio::loading {

TCreateMirChar::TCreateMirChar(std::shared_ptr<WizardState> state, std::string zipFile,
                               std::string destDir)
    : state_(std::move(state)), FZipFile(std::move(zipFile)), FDestDir(std::move(destDir)) {
    state_->FPendingExtractions.fetch_add(1);
}

// The withdrawal lives here so that it happens whatever Execute did (also when the thread could
// not be started), after the lock is released.
TCreateMirChar::~TCreateMirChar() {
    state_->FPendingExtractions.fetch_sub(1);
}

void TCreateMirChar::Execute() {
    std::lock_guard lock(ExtractLock());
    try {
        std::string dest = FDestDir;
        while (dest.size() > 1 && (dest.back() == '/' || dest.back() == '\\')) {
            dest.pop_back();
        }
        platform::ZipExtractOptions options;
        // Archives made on Chinese Windows store names in the ANSI code page.
        options.decodeName = [](std::string_view stored, bool markedUtf8) {
            return markedUtf8 ? std::string(stored) : codepage::AnsiToUtf8(stored);
        };
        options.stop = &StopFlag();
        auto report = platform::ZipReader(FZipFile).ExtractAll(dest, options);
        if (report.Complete()) {
            std::error_code ec;
            std::filesystem::remove(std::filesystem::u8path(FZipFile), ec);
        }
    } catch (...) {
        // Unpacking failed: what was unpacked stays, and the archive stays for the close
        // sequence to remove with the work directory.
    }
}

}  // namespace lumio::loading
