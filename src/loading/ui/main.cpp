// Loading: the updater and launcher. "-checkdata" as the first argument runs the same work
// silently: no window, and no Qt application at all, so it also runs where no display is.

#include <QApplication>
#include <string>
#include <vector>

#include "HeadlessLoader.h"
#include "MainFr.h"
#include "ProgramDir.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (!args.empty() && args[0] == "-checkdata") {
        return lumio::loading::RunSilentDataCheck(args);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString());
    // The splash is a tool window, which Qt does not count as a last window: the close sequence
    // ends the program itself.
    QApplication::setQuitOnLastWindowClosed(false);
    lumio::loading::TWizardForm form(lumio::platform::ProgramDir(), args);
    QObject::connect(&form, &lumio::loading::TWizardForm::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    form.FormCreate();
    return app.exec();
}
