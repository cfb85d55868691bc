// The floor of the start-up benchmark: a bare Qt WebEngine window that shows one page.
//   webengine_first_page URL
// It ends a few seconds after the page has loaded (the benchmark ends it sooner).
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebEngineView view;
    view.resize(1012, 600);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app,
                     [&app] { QTimer::singleShot(3000, &app, &QApplication::quit); });
    view.load(QUrl(QString::fromUtf8(argv[1])));
    view.show();
    return app.exec();
}
