#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "PlayerHandOff.h"

class QWebEnginePage;

namespace lumio::vidora {

// What page script can ask the main window for.
class IPlayTarget {
public:
    virtual ~IPlayTarget() = default;
    virtual void PlayLink(const std::string& link) = 0;
    virtual void PlayCustom(const CustomPlayRequest& request) = 0;
};

// Tvdplay: the object that pages of the home and applications views reach as window.external.
// Its two methods take UTF-16 strings from the page and hand ANSI text to the window.
class Tvdplay : public QObject {
    Q_OBJECT
public:
    Tvdplay(IPlayTarget& target, QObject* parent);

    Q_INVOKABLE void Play(const QString& aStr);
    Q_INVOKABLE void man_apps(const QString& Wtitle, const QString& Atitle, const QString& murl,
                              const QString& astop, const QString& afix, const QString& aw,
                              const QString& ah);

private:
    IPlayTarget& target_;
};

// Gives the page's documents a window.external backed by a new Tvdplay: a web channel carries
// the calls, and an injected script defines window.external and queues calls made before the
// channel is up, so none is lost.
void InstallExternal(QWebEnginePage* page, IPlayTarget& target);

}  // namespace lumio::vidora
