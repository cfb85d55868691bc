/*
 * Runs the loader's sequence on the window's thread, driven by the host's timers. FormCreate reads
 * the stored settings and starts a speed test for each mirror. ThreadTimeTimer waits for both
 * results, puts the faster mirror first and starts the manifest fetch. Timer1Timer moves to the
 * next mirror after a failure and asks to close once the run is finished and no worker is busy.
 * FormCloseQuery stops the remaining workers, removes the work directory, then starts the main
 * program or opens the site, except in check-data mode.
 */
#include "WizardCore.h"

#include <filesystem>

#include "CodePage.h"
#include "Process.h"
#include "ProgramDir.h"
#include "RegisterMirCoreThread.h"
#include "Settings.h"
#include "SquareThread.h"
#include "Ucommon.h"

namespace lumio::loading {
namespace {

// Stored settings are written by the build's own cipher tool; a damaged one gives what could be
// deciphered, like the main program's cipher.
std::string DecipherSetting(const std::string& cipher) {
    return DecryptString(cipher, BadPair::Absorb);
}

}  // namespace

WizardCore::WizardCore(std::shared_ptr<WizardState> state, LoaderHost& host,
                       std::vector<std::string> args)
    : state_(std::move(state)), host_(host), args_(std::move(args)) {
    // Registers the host as the state's view; the destructor clears it so the state no longer
    // points at this host.
    state_->SetView(&host_);
}

WizardCore::~WizardCore() {
    state_->SetView(nullptr);
}

bool WizardCore::CheckDataMode() const {
    // Only the first argument is checked.
    return !args_.empty() && args_[0] == "-checkdata";
}

void WizardCore::FormCreate() {
    state_->FManifestPath = DecipherSetting(settings::StoredManifestPath());
    state_->FServers[1].Address = settings::StoredMirror1();
    state_->FServers[2].Address = settings::StoredMirror2();
    state_->FFinishedTests.store(0);
    host_.SetTimerEnabled(LoaderTimer::ThreadTime, true);
    // Entries 1 and 2 of FServers are used; entry 0 is left alone.
    for (std::int32_t i = 1; i <= 2; ++i) {
        platform::WorkerThread::Start<TsquareThread>(
            state_, DecipherSetting(state_->FServers[i].Address) + state_->FManifestPath, i);
    }
}

void WizardCore::ThreadTimeTimer() {
    // Polled on each tick until both speed tests have reported.
    if (state_->FFinishedTests.load() != 2) {
        return;
    }
    host_.SetTimerEnabled(LoaderTimer::ThreadTime, false);
    SortServers();
    state_->FServerIndex.store(1);
    StartManifest();
}

void WizardCore::StartManifest() {
    auto& server = state_->FServers[state_->FServerIndex.load()];
    state_->FCurrentMirror = DecipherSetting(server.Address);
    platform::WorkerThread::Start<TRegisterMirCore>(state_,
                                                    state_->FCurrentMirror + state_->FManifestPath);
}

void WizardCore::Timer1Timer() {
    if (state_->FMirrorFailed.load()) {
        host_.SetTimerEnabled(LoaderTimer::Timer1, false);
        // fetch_add returns the old index, so moving on from 1 gives 2; past 2 no mirror is left
        // and the run gives up.
        const std::int32_t index = state_->FServerIndex.fetch_add(1) + 1;
        if (index > 2) {
            state_->FFinished.store(true);
            // Ticking on, so that a close refused now is asked for again.
            host_.SetTimerEnabled(LoaderTimer::Timer1, true);
        } else {
            state_->FMirrorFailed.store(false);
            host_.SetStatus(codepage::Ansi("加载中..."));
            host_.SetTimerEnabled(LoaderTimer::Timer1, true);
            // A mirror whose test took kSkipOnFailover milliseconds or longer is not fetched from;
            // it is marked failed at once.
            if (state_->FServers[index].Elapsed.load() >= kSkipOnFailover) {
                state_->FMirrorFailed.store(true);  // skipped: the next tick moves on
            } else {
                StartManifest();
            }
            return;
        }
    }
    // Reached after giving up as well as on ordinary ticks.
    if (state_->FFinished.load() && !state_->FBusy()) {
        host_.SetTimerEnabled(LoaderTimer::Timer1, false);
        host_.CloseWindow();
    }
}

void WizardCore::SortServers() {
    auto& first = state_->FServers[1];
    auto& second = state_->FServers[2];
    // Only a strictly slower first mirror is swapped, so equal times keep the stored order;
    // address and time move together, the atomics through a local.
    if (first.Elapsed.load() > second.Elapsed.load()) {
        std::swap(first.Address, second.Address);
        std::int32_t elapsed = first.Elapsed.load();
        first.Elapsed.store(second.Elapsed.load());
        second.Elapsed.store(elapsed);
    }
}

bool WizardCore::FormCloseQuery() {
    // Refused while any worker counts as busy; Timer1 asks again later.
    if (state_->FBusy()) {
        return false;
    }
    // Fetches still running are dropped: they end at once and touch neither the installation
    // nor the work directory afterwards.
    platform::WorkerThread::RequestStopAll();
    platform::WorkerThread::WaitForAll(kWorkerStopWait);

    // Removed only after the workers have stopped, so no download writes into it afterwards.
    DeleteDirectory(state_->WorkDir());
    host_.SetBarPosition(100);
    if (CheckDataMode()) {
        return true;
    }
    const std::string token = LaunchToken();
    const std::string vidora = state_->programDir() + platform::ExecutableName("vidora");
    if (platform::FileExists(vidora)) {
        platform::StartProgram(
            {vidora, {token}, state_->programDir(), platform::ShowState::Normal});
    } else {
        platform::OpenAddress(DecipherSetting(settings::StoredSiteAddress()),
                              platform::ShowState::Maximized);
    }
    return true;
}

bool DeleteDirectory(const std::string& path) {
    try {
        std::string target = path;
        while (target.size() > 1 && (target.back() == '/' || target.back() == '\\')) {
            target.pop_back();  // "update/" names nothing when "update" is a file
        }
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::u8path(target), ec);
        // A missing directory also counts as success, since remove_all reports no error for it.
        return !ec;
    } catch (...) {
        return false;
    }
}

}  // namespace lumio::loading
