// The window thread's longest stall during a 100-page search against the fixture server, beside
// the same window idling for as long (the reference). A probe timer fires every 2 ms on the
// window thread; its latest lateness is the stall. Goal: under 50 ms during the search.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "FixtureServer.h"
#include "SeedListModel.h"
#include "TempDir.h"
#include "Unit1.h"
#include "WorkerThread.h"

namespace {

// Opens the main window offscreen against a FixtureServer that holds 100 generated result pages,
// then measures how late a 2 ms timer on the window thread fires. main points every service host
// variable at the server and registers the pages before QApplication exists. Each benchmark opens
// a fresh window through OpenWindow, creates a StallProbe, and stores the worst lateness in a
// global. The idle benchmark runs for as long as the last search took, so it is registered after
// the search benchmark and reads gSearchSeconds. main prints both stalls and their ratio at the
// end.
constexpr int kPages = 100;
constexpr int kLinksPerPage = 60;
constexpr int kProbeMs = 2;

double gSearchStallMs = 0, gIdleStallMs = 0, gSearchSeconds = 0;

// Records the largest lateness of a timer that should fire every kProbeMs.
class StallProbe {
public:
    // The timer fires only while the event loop runs, so lateness here is time the window thread
    // spent elsewhere.
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kProbeMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            // Lateness is the gap between ticks minus the 2 ms interval in nanoseconds. Ticks 35
            // ms apart count as 33 ms. worst_ starts at 0, so early ticks never count.
            worst_ = std::max(worst_, now - last_ - kProbeMs * 1000000LL);
            last_ = now;
        });
        // The clock starts before the timer, so the first gap is measured from construction.
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    // Converts nanoseconds to milliseconds.
    double WorstMs() const { return static_cast<double>(worst_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, worst_ = 0;
};

void ServePages(lumio::test::FixtureServer& server) {
    // Fixed seed, so every run serves the same pages.
    std::mt19937_64 random(7);
    for (int p = 1; p <= kPages; ++p) {
        std::string page = "<html>\r\n";
        for (int i = 0; i < kLinksPerPage; ++i) {
            char hash[40];
            // Two 64-bit values printed as 16 hex digits each make 32 characters plus the
            // terminator, which fits in 40.
            std::snprintf(hash, sizeof hash, "%016llX%016llX",
                          static_cast<unsigned long long>(random()),
                          static_cast<unsigned long long>(random()));
            // The size field ranges from 1 to 4,000,000,000.
            const std::string link = "ed2k://|file|%E7%94%B5%E5%BD%B1" + std::to_string(i) +
                                     ".mkv|" + std::to_string(1 + random() % 4000000000ULL) + "|" +
                                     hash + "|";
            page += "<tr><td><a href=\"" + link + "/\">x</a></td></tr>\r\n";
        }
        // Pads each page to at least 100 KiB.
        while (page.size() < 100 * 1024)
            page += "<div class=\"filler\">  text text text  </div>\r\n";
        // One entry per page number, so the keys cover pages 1 to 100.
        server.Set("//search/bench?page=" + std::to_string(p) + "&mode=auto", page, "stall=30");
    }
}

std::unique_ptr<lumio::vidora::TAppForm> OpenWindow(const lumio::test::TempDir& dir) {
    auto form = std::make_unique<lumio::vidora::TAppForm>(
        lumio::vidora::TAppFormOptions{dir.file(), "x", {"NO-LOADER-IMAGE", "0000"}});
    form->show();
    form->SkinForm1CaptionTabChange(1);
    // Let the web views start their first pages before measuring.
    QElapsedTimer settle;
    settle.start();
    // Pumps events for 1.5 s, spending at most 50 ms in each call.
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return form;
}

void BM_WindowStallDuring100PageSearch(benchmark::State& state) {
    lumio::test::TempDir dir;
    for (auto _ : state) {
        auto form = OpenWindow(dir);
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        form->PageEdit->setValue(kPages);
        form->SearchKeyEdit->setEditText("bench");
        form->SearchButton->click();
        // A re-enabled search button is taken as the end of the search. WaitForMoreEvents blocks
        // until something arrives, so this loop does not spin.
        while (!form->SearchButton->isEnabled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Stored for main's report and for the length of the idle run.
        gSearchSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
        gSearchStallMs = probe.WorstMs();
        state.counters["results"] = form->SeedListModel()->rowCount();
        state.counters["max_stall_ms"] = gSearchStallMs;
        // The window is destroyed inside the iteration, before ResetStopFlag and before the next
        // window opens.
        form.reset();
        lumio::platform::WorkerThread::ResetStopFlag();
    }
}
BENCHMARK(BM_WindowStallDuring100PageSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WindowStallIdle(benchmark::State& state) {
    lumio::test::TempDir dir;
    for (auto _ : state) {
        auto form = OpenWindow(dir);
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        // Idle for as long as the search took, but at least 1 s. A 2.35 s search gives 2,350 ms,
        // and 1,000 ms is used when no search ran.
        const qint64 span = std::max<qint64>(1000, static_cast<qint64>(gSearchSeconds * 1000));
        while (clock.elapsed() < span)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        gIdleStallMs = probe.WorstMs();
        state.counters["max_stall_ms"] = gIdleStallMs;
        form.reset();
        lumio::platform::WorkerThread::ResetStopFlag();
    }
}
BENCHMARK(BM_WindowStallIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Overwrite flag 0 keeps any value the caller already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    lumio::test::FixtureServer server;
    // Overwrite flag 1 sends every listed host to the fixture server, even if set outside.
    for (const char* name : {"LUMIO_APP_HOST", "LUMIO_PORTAL_HOST", "LUMIO_PLAYPAGE_HOST",
                             "LUMIO_SITE_HOST", "LUMIO_SEARCH_HOST"}) {
        setenv(name, server.Host().c_str(), 1);
    }
    // Pages must be registered before any window starts searching.
    ServePages(server);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Prints a ratio of 0 rather than dividing by an idle stall of 0.
    if (gSearchStallMs > 0 || gIdleStallMs > 0) {
        std::printf(
            "window thread's longest stall: %.1f ms during a %d-page search (%.2f s), %.1f ms "
            "idle; ratio %.2f (goal: under 50 ms during the search)\n",
            gSearchStallMs, kPages, gSearchSeconds, gIdleStallMs,
            gIdleStallMs > 0 ? gSearchStallMs / gIdleStallMs : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
