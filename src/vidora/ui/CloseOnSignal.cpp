/*
 * Turns termination signals into an ordinary window close through a socket pair. The signal
 * handler only writes one byte to one end; a Qt socket notifier on the other end reads it in the
 * event loop and closes the window. CatchTerminationSignals installs the handlers once, and
 * CloseOnTerminationSignals calls it too before attaching the notifier. On Windows both functions
 * do nothing.
 */
#include "CloseOnSignal.h"

#include <QSocketNotifier>
#include <QWidget>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#endif

namespace lumio::vidora {

#ifndef _WIN32
namespace {

// Both ends stay -1 until the socket pair exists; the handler writes to end 0 and the window reads
// end 1.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // The handler does nothing but one write, a call allowed inside a signal handler; the result
    // is dropped.
    [[maybe_unused]] auto ignored = ::write(g_signalPipe[0], &byte, 1);
}

}  // namespace

void CatchTerminationSignals() {
    // A second call returns at once; if socketpair fails, no handler is installed and the ends
    // stay -1.
    if (g_signalPipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupted resume.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

void CloseOnTerminationSignals(QWidget* window) {
    CatchTerminationSignals();
    // Without a socket pair, signals keep their default action and no notifier is made.
    if (g_signalPipe[1] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        // Each byte read closes the window once, so a second signal writes a second byte and asks
        // again.
        [[maybe_unused]] auto ignored = ::read(g_signalPipe[1], &byte, 1);
        window->close();
    });
}
#else
void CatchTerminationSignals() {}
void CloseOnTerminationSignals(QWidget*) {}
#endif

}  // namespace lumio::vidora
