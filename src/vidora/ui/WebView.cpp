/*
 * Web views whose behaviour is set per instance by WebViewOptions. TWebPage applies error pages
 * and scroll bars, can inject a selection-blocking style, and, when silent, answers page dialogs
 * and file choosers itself. TWebView owns its TWebPage and routes new-window requests by option.
 * It shows only an edit menu, and filters every child widget, including ones the engine adds
 * later, to swallow some Ctrl shortcuts and refuse drops.
 */
#include "WebView.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "Process.h"

namespace lumio::vidora {
namespace {

// Keeps page text from being selected, as the home and video views ask; form fields stay usable.
constexpr char kNoSelectionScript[] = R"(
(function () {
  var style = document.createElement('style');
  style.textContent = 'html{-webkit-user-select:none;user-select:none}' +
      'input,textarea,[contenteditable]{-webkit-user-select:text;user-select:text}';
  (document.head || document.documentElement).appendChild(style);
})();
)";

// True for Ctrl+A, N, P or F, even with other modifiers held; for example, Ctrl+Shift+F counts.
bool IsInertShortcut(const QKeyEvent* key) {
    if (!(key->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    switch (key->key()) {
        case Qt::Key_A:
        case Qt::Key_N:
        case Qt::Key_P:
        case Qt::Key_F:
            return true;
        default:
            return false;
    }
}

}  // namespace

TWebPage::TWebPage(const WebViewOptions& options, QObject* parent)
    : QWebEnginePage(parent), options_(options) {
    // The script runs at document ready in the application world, hidden from page scripts, and in
    // every frame.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, options.errorPage);
    settings()->setAttribute(QWebEngineSettings::ShowScrollBars, options.scrollBars);
    if (!options.textSelection) {
        QWebEngineScript script;
        script.setName("vidora-no-selection");
        script.setSourceCode(kNoSelectionScript);
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(true);
        scripts().insert(script);
    }
}

void TWebPage::javaScriptAlert(const QUrl& origin, const QString& msg) {
    if (!options_.silent) {
        QWebEnginePage::javaScriptAlert(origin, msg);
    }
}

// When silent, confirms and prompts answer as if cancelled, and no files are chosen.
bool TWebPage::javaScriptConfirm(const QUrl& origin, const QString& msg) {
    return options_.silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
}

bool TWebPage::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                                QString* result) {
    return options_.silent ? false
                           : QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

QStringList TWebPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                  const QStringList& acceptedMimeTypes) {
    return options_.silent ? QStringList{}
                           : QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

// Drops are refused on the view itself; children that exist now are adopted here, and later ones
// through childEvent.
TWebView::TWebView(const WebViewOptions& options, QWidget* parent)
    : QWebEngineView(parent), options_(options), page_(new TWebPage(options, this)) {
    setPage(page_);
    setAcceptDrops(false);
    connect(page_, &QWebEnginePage::newWindowRequested, this, &TWebView::onNewWindowRequested);
    // Printing asked for by a page (window.print) is not offered.
    connect(page_, &QWebEnginePage::printRequested, this, [] {});
    for (QObject* child : children()) {
        adoptChild(child);
    }
}

// Shows html first and loads url once that load finishes, whether or not it succeeded. Any pending
// load is cancelled first, so after navigateAfter(html, u1) then navigate(u2), u1 is never loaded.
void TWebView::navigateAfter(const QString& html, const QUrl& url) {
    QObject::disconnect(pendingFirstPage_);
    pendingFirstPage_ = connect(page_, &QWebEnginePage::loadFinished, this, [this, url] {
        QObject::disconnect(pendingFirstPage_);
        load(url);
    });
    setHtml(html);
}

void TWebView::navigate(const QUrl& url) {
    QObject::disconnect(pendingFirstPage_);
    load(url);
}

// OpenInBrowser passes the fully encoded address to the platform. HandToWindow emits
// newWindowAddress, and Drop ignores the request.
void TWebView::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    // The request is never opened in a page of ours, so the engine makes no window for it.
    const QUrl address = request.requestedUrl();
    switch (options_.newWindows) {
        case WebViewOptions::NewWindows::OpenInBrowser:
            platform::OpenAddress(address.toString(QUrl::FullyEncoded).toStdString(),
                                  platform::ShowState::Normal);
            break;
        case WebViewOptions::NewWindows::HandToWindow:
            emit newWindowAddress(address);
            break;
        case WebViewOptions::NewWindows::Drop:
            break;
    }
}

// Shows no menu over plain content. Editable fields get the full edit set, and selected text gets
// only Copy. The menu is non-blocking and deletes itself on close.
void TWebView::contextMenuEvent(QContextMenuEvent* event) {
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (!request) {
        return;
    }
    const bool editable = request->isContentEditable();
    const bool selection = !request->selectedText().isEmpty();
    if (!editable && !selection) {
        return;  // over plain page content: no menu at all
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (editable) {
        menu->addAction(page_->action(QWebEnginePage::Undo));
        menu->addAction(page_->action(QWebEnginePage::Redo));
        menu->addSeparator();
        menu->addAction(page_->action(QWebEnginePage::Cut));
        menu->addAction(page_->action(QWebEnginePage::Copy));
        menu->addAction(page_->action(QWebEnginePage::Paste));
        menu->addSeparator();
        menu->addAction(page_->action(QWebEnginePage::SelectAll));
    } else {
        menu->addAction(page_->action(QWebEnginePage::Copy));
    }
    menu->popup(event->globalPos());
}

// Polished events are handled too, so a child that is only announced then still gets adopted.
void TWebView::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    if (event->added() || event->polished()) {
        adoptChild(event->child());
    }
}

void TWebView::adoptChild(QObject* child) {
    // The engine's render widget is made lazily; it must neither take drops nor see the keys.
    if (auto* widget = qobject_cast<QWidget*>(child)) {
        widget->setAcceptDrops(false);
        widget->installEventFilter(this);
    }
}

// Shortcuts are also checked on ShortcutOverride, so neither Qt nor the engine acts on them. Drag
// events are ignored but passed on, reaching widgets that have drops turned off.
bool TWebView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (IsInertShortcut(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore();
            return false;
        default:
            break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

}  // namespace lumio::vidora
