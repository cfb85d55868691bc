// vidora: without an argument it makes sure the updater is the copy it carries, starts it and
// ends; with an argument (the launch token) it opens the main window.
#include <QApplication>

#include "CloseOnSignal.h"
#include "LaunchMode.h"
#include "MultInst.h"
#include "ProgramDir.h"
#include "Unit1.h"

namespace lumio::vidora {
extern const char kLoaderCRCText[];  // made by the build from the embedded loader
}

int main(int argc, char** argv) {
    using namespace lumio::vidora;
    const std::string programDir = lumio::platform::ProgramDir();
    const LoaderImage loader{"TFORM2", kLoaderCRCText};

    if (ChooseLaunchMode(argc) == LaunchMode::Launcher) {
        // No application object, no window: check the loader, start it and end.
        RunLauncher(programDir, loader);
        return 0;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vidora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumio影音"));

    // From here on a termination request waits for the window and closes it properly.
    CatchTerminationSignals();
    MultInst guard(InstanceNameFromSettings());
    if (guard.Acquire() != MultInst::Outcome::FirstInstance) {
        // Another instance has the window (and has come to the front): end without close duties.
        return 0;
    }

    TAppForm form({programDir, argv[1], loader});
    guard.SetWindow(&form);
    CloseOnTerminationSignals(&form);
    form.show();
    return app.exec();
}
