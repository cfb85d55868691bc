/*
 * Connects web pages to the main window. InstallExternal creates a web channel owned by the page,
 * registers a Tvdplay under "vdplay", and injects qwebchannel.js plus external.js at document
 * creation. The page's UTF-16 arguments are converted to ANSI and passed to the IPlayTarget, and
 * any exception thrown is swallowed.
 */
#include "Unit2.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "CodePage.h"

namespace lumio::vidora {
namespace {

// Converts straight from the QString's UTF-16 buffer, with no intermediate std::u16string.
std::string Ansi(const QString& text) {
    return codepage::Utf16ToAnsi(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

// A resource that cannot be opened yields empty text, so the injected script simply lacks that
// part.
QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

Tvdplay::Tvdplay(IPlayTarget& target, QObject* parent) : QObject(parent), target_(target) {
    setObjectName("vdplay");
}

void Tvdplay::Play(const QString& aStr) {
    try {
        target_.PlayLink(Ansi(aStr));
    } catch (...) {
        // A failed call only fails the page's request; the window shows nothing.
    }
}

void Tvdplay::man_apps(const QString& Wtitle, const QString& Atitle, const QString& murl,
                       const QString& astop, const QString& afix, const QString& aw,
                       const QString& ah) {
    try {
        target_.PlayCustom(
            {Ansi(Wtitle), Ansi(Atitle), Ansi(murl), Ansi(astop), Ansi(afix), Ansi(aw), Ansi(ah)});
    } catch (...) {
        // As in Play.
    }
}

// The channel is parented to the page and the Tvdplay to the channel, so both live as long as the
// page. The script uses the channel's world and runs in the top frame only.
void InstallExternal(QWebEnginePage* page, IPlayTarget& target) {
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("vdplay"), new Tvdplay(target, channel));
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("vidora-external"));
    script.setSourceCode(ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         ReadResource(QStringLiteral(":/vidora/external.js")));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
}

}  // namespace lumio::vidora
