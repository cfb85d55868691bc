#pragma once

#include <QMetaObject>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace lumio::vidora {

// How one of the window's web views behaves.
struct WebViewOptions {
    enum class NewWindows {
        OpenInBrowser,  // the address goes to the user's browser
        HandToWindow,   // the view reports the address (newWindowAddress) and opens nothing
        Drop,           // nothing happens
    };
    NewWindows newWindows = NewWindows::Drop;
    bool errorPage = true;      // the engine's page for a failed navigation
    bool silent = false;        // no dialog of the page is ever shown
    bool textSelection = true;  // page text can be selected
    bool scrollBars = true;
};

// The page of a web view: dialogs and console as the options say.
class TWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    TWebPage(const WebViewOptions& options, QObject* parent);

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    WebViewOptions options_;
};

// One of the window's three web views. Keys Ctrl+A, Ctrl+N, Ctrl+P and Ctrl+F do nothing, the
// view takes no drops (files dropped on it reach the window), and its context menu only offers
// editing entries over form fields and selected text.
class TWebView : public QWebEngineView {
    Q_OBJECT
public:
    TWebView(const WebViewOptions& options, QWidget* parent = nullptr);

    TWebPage* webPage() const { return page_; }

    // Shows html at once, then goes to url once that document is up (the document shown before
    // the first page arrives).
    void navigateAfter(const QString& html, const QUrl& url);
    // Goes to url; a first page still waiting behind its placeholder is given up.
    void navigate(const QUrl& url);

signals:
    // A page asked for a new window (HandToWindow views only).
    void newWindowAddress(const QUrl& address);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    void adoptChild(QObject* child);

    WebViewOptions options_;
    TWebPage* page_;
    QMetaObject::Connection pendingFirstPage_;
};

}  // namespace lumio::vidora
