#pragma once

// An extraction thread: unpacks one downloaded archive over the directory of its record's target
// file, one extraction at a time, then deletes the archive.

#include <memory>
#include <string>

#include "WizardState.h"
#include "WorkerThread.h"

namespace lumio::loading {

class TCreateMirChar : public platform::WorkerThread {
public:
    // Counts itself as pending at once (the window is busy from then on) and withdraws when it
    // ends, whatever happened.
    TCreateMirChar(std::shared_ptr<WizardState> state, std::string zipFile, std::string destDir);
    ~TCreateMirChar() override;

protected:
    void Execute() override;

private:
    std::shared_ptr<WizardState> state_;
    std::string FZipFile;
    std::string FDestDir;
};

}  // namespace lumio::loading
