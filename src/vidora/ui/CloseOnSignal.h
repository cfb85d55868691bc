#pragma once

class QWidget;

namespace lumio::vidora {

// SIGTERM, SIGINT and SIGHUP close the window the way the user would, so its close duties run
// when the session ends the program. Catching starts with CatchTerminationSignals, as early as
// possible; a signal caught before the window exists closes it once the event loop runs.
void CatchTerminationSignals();
void CloseOnTerminationSignals(QWidget* window);

}  // namespace lumio::vidora
