// The stand-in Player: deciphers its one argument, appends the fields to the log and shows them.
//   Player [--no-window] CIPHER
// Environment: LUMIO_PLAYER_LOG (log file), LUMIO_PLAYER_NO_WINDOW=1 (log only),
// LUMIO_PLAYER_CLOSE_MS (close the window after that many milliseconds).
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlayerArgument.h"
#include "PlayerWindow.h"

namespace {

bool EnvFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::string(value) != "0";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumio::player;
    std::vector<std::string> args(argv + 1, argv + argc);
    bool window = !EnvFlag("LUMIO_PLAYER_NO_WINDOW");
    if (!args.empty() && args.front() == "--no-window") {
        window = false;
        args.erase(args.begin());
    }

    const HandOff handOff = ReadHandOff(args);
    const std::string now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const std::string logPath = LogPath();
    if (!AppendLogLine(logPath, FormatLogLine(handOff, now))) {
        std::fprintf(stderr, "Player: cannot write the log %s\n", logPath.c_str());
    }
    if (!window) {
        return 0;
    }

    QApplication app(argc, argv);
    PlayerWindow view(handOff);
    view.show();
    if (const char* ms = std::getenv("LUMIO_PLAYER_CLOSE_MS")) {
        int delay = std::atoi(ms);
        if (delay > 0) {
            QTimer::singleShot(delay, &view, &QWidget::close);
        }
    }
    return app.exec();
}
