// The start-up chain with an up-to-date installation on loopback: from vidora without an
// argument (launcher, Loading's update run, vidora with the token) to the main window's first
// page loaded, beside the floor of the same run: one 100 ms and one 300 ms tick of the updater's
// timers plus a bare Qt WebEngine window's start to its first page. Goal: chain <= 1.5 x floor.
// It also reports the peak resident memory of Loading and of vidora.
#include <benchmark/benchmark.h>

#if defined(LUMIO_VIDORA_EXE) && defined(LUMIO_PLAYER_EXE) && defined(LUMIO_LUMIO_PUBLISH_EXE) && \
    defined(LUMIO_FLOOR_EXE)

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "DemoNetwork.h"
#include "ProcessScan.h"
#include "TempDir.h"

// Times the start-up chain from a copied installation to the home page's first load and compares
// it with a bare WebEngine window plus 0.4 s of timer ticks. This needs the four executable paths
// to be compiled in; without them main only prints a notice. Rig copies vidora and Player into a
// temp installation and sets the runtime environment. It then starts a DemoNetwork and publishes
// the installation to its mirror. Each iteration spawns a program and polls the network's request
// log for a new "app GET /__loaded" line, sampling peak memory meanwhile. EndAll then stops every
// process of the installation.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lumio::test::DemoNetwork;

// Built once through TheRig and shared by both benchmarks, so its peak memory values accumulate
// over every iteration.
struct Rig {
    lumio::test::TempDir temp;
    std::unique_ptr<DemoNetwork> network;
    std::string install;
    long long peakLoading = 0;
    long long peakVidora = 0;

    Rig() {
        // The trailing slash lets program paths be formed as install + name.
        install = temp.file("install") + "/";
        fs::create_directories(install);
        // Only the two programs are copied, so the installation holds these two and readme.txt
        // before publishing.
        for (const char* program : {LUMIO_VIDORA_EXE, LUMIO_PLAYER_EXE}) {
            fs::copy_file(program, install + fs::path(program).filename().string());
        }
        temp.write("install/readme.txt", "up to date\n");
        const std::string runtime = temp.file("runtime");
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("LUMIO_INSTANCE_GUID", "{B3C1A9E0-5EED-4C0F-8A11-BE0C4A51A7E5}", 1);
        ::setenv("LUMIO_URL_OPENER", "/bin/true", 1);
        // Falls back to offscreen rendering only when no display is available.
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        network = std::make_unique<DemoNetwork>(std::vector<std::string>{
            "--mirror-dir", temp.file("mirror"), "--mirror2-delay-ms", "0"});
        network->Export();
        // The mirror lists the installation as it is: nothing to update.
        const std::string command = std::string("'") + LUMIO_LUMIO_PUBLISH_EXE + "' '" + install +
                                    "' '" + network->Setting("LUMIO_MIRROR1_URL") + "' '" +
                                    temp.file("mirror") + "' >/dev/null";
        // A failed publish is only reported, and the benchmarks still run.
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "publishing failed\n");
    }

    // rfind at position 0 tests whether each logged request starts with the loaded mark.
    size_t LoadedMarks() const {
        size_t n = 0;
        for (const std::string& line : network->Requests())
            n += line.rfind("app GET /__loaded", 0) == 0;
        return n;
    }

    // Spawns program with args; returns the time until the home page reports itself loaded,
    // sampling the memory of the installation's processes meanwhile.
    double TimeToFirstPage(const std::string& program, std::vector<std::string> args,
                           pid_t* spawned) {
        // The count is taken before spawning, so marks from earlier iterations do not end the
        // wait.
        const size_t before = LoadedMarks();
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers refer to the strings in argv, which stays alive until posix_spawn returns.
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        const auto start = Clock::now();
        // environ passes the variables set in the Rig constructor on to the child.
        if (posix_spawn(spawned, program.c_str(), nullptr, nullptr, raw.data(), environ) != 0) {
            return -1;
        }
        while (LoadedMarks() == before) {
            // Processes are found by installation directory, not by pid, so programs the launcher
            // starts are sampled too.
            for (const auto& p : lumio::test::ProcessesIn(install)) {
                long long peak = lumio::test::PeakResidentBytes(p.pid);
                if (p.program == "Loading")
                    peakLoading = std::max(peakLoading, peak);
                if (p.program == "vidora")
                    peakVidora = std::max(peakVidora, peak);
            }
            // After 120 s without a new mark the run counts as failed.
            if (Clock::now() - start > 120s)
                return -1;
            std::this_thread::sleep_for(2ms);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Ends every process of the installation (vidora closes on SIGTERM) and reaps the child.
    void EndAll(pid_t child) {
        // vidora's peak is sampled once more before it is signalled.
        for (const auto& p : lumio::test::ProcessesIn(install)) {
            if (p.program == "vidora") {
                peakVidora = std::max(peakVidora, lumio::test::PeakResidentBytes(p.pid));
            }
            kill(p.pid, SIGTERM);
        }
        // The directly spawned child is also signalled and reaped with waitpid.
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        // Allows 20 s for a clean exit, then kills whatever remains.
        const auto deadline = Clock::now() + 20s;
        while (!lumio::test::ProcessesIn(install).empty() && Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        for (const auto& p : lumio::test::ProcessesIn(install))
            kill(p.pid, SIGKILL);
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

double chainSeconds = 0, floorSeconds = 0;

void BM_StartupChain(benchmark::State& state) {
    Rig& rig = TheRig();
    double total = 0;
    for (auto _ : state) {
        pid_t launcher = -1;
        // Starting vidora with no argument runs the whole chain. Only the launcher's pid is
        // returned here.
        double seconds = rig.TimeToFirstPage(rig.install + "vidora", {}, &launcher);
        if (seconds < 0) {
            state.SkipWithError("the chain did not reach the first page");
            rig.EndAll(launcher);
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        rig.EndAll(launcher);
    }
    // Averages over the iterations the loop completed.
    if (state.iterations() > 0)
        chainSeconds = total / static_cast<double>(state.iterations());
}

void BM_Floor(benchmark::State& state) {
    Rig& rig = TheRig();
    double total = 0;
    // The bare window loads the same app host root page that vidora reaches.
    const std::string url = "http://" + rig.network->Setting("LUMIO_APP_HOST") + "/";
    for (auto _ : state) {
        pid_t view = -1;
        double seconds = rig.TimeToFirstPage(LUMIO_FLOOR_EXE, {url}, &view);
        if (seconds < 0) {
            state.SkipWithError("the bare window did not load its page");
            rig.EndAll(view);
            break;
        }
        seconds += 0.100 + 0.300;  // one tick of each updater timer
        state.SetIterationTime(seconds);
        total += seconds;
        rig.EndAll(view);
    }
    if (state.iterations() > 0)
        floorSeconds = total / static_cast<double>(state.iterations());
}

// Floor is registered first, so it runs before the chain.
BENCHMARK(BM_Floor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupChain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both averages must be positive, so a failed benchmark suppresses the ratio and the memory
    // line.
    if (floorSeconds > 0 && chainSeconds > 0) {
        std::printf("start-up chain %.0f ms, floor %.0f ms: ratio %.2f (goal <= 1.5)\n",
                    chainSeconds * 1000, floorSeconds * 1000, chainSeconds / floorSeconds);
        std::printf("peak resident memory: Loading %.1f MiB, vidora %.1f MiB\n",
                    static_cast<double>(TheRig().peakLoading) / 1048576.0,
                    static_cast<double>(TheRig().peakVidora) / 1048576.0);
    }
    return 0;
}

#else

#include <cstdio>

// Builds without the four executable paths run nothing and exit with status 0.
int main() {
    std::printf("startup_chain_bench: built without vidora, Player or lumio-publish\n");
    return 0;
}

#endif
