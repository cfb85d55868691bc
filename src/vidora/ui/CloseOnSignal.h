#pragma once

class QWidget;

namespace lumio::vidora {

// SIGTERM, SIGINT and SIGHUP close the window the way the user would, so its close duties run
// when the session ends the program.
void CloseOnTerminationSignals(QWidget* window);

}  // namespace lumio::vidora
