#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace lumio::vidora {

// Message1: the styled message box that serves every message of the main window.
class TSkinMessage : public QObject {
    Q_OBJECT
public:
    enum class Icon { Warning, Confirmation };
    enum class Buttons { Ok, YesNo };
    enum class Result { Ok, Yes, No, Closed };

    struct Request {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };
    // Answers a request in place of the user (tests, automation). Returning nothing lets the box
    // show as usual.
    using AnswerHook = std::function<std::optional<Result>(const Request&)>;

    explicit TSkinMessage(QWidget* owner);

    // Shows the box modally over the owner window and returns the button chosen.
    Result Show(const QString& text, const QString& caption, Icon icon, Buttons buttons);

    void SetAnswerHook(AnswerHook hook) { hook_ = std::move(hook); }

private:
    QWidget* owner_;
    AnswerHook hook_;
};

}  // namespace lumio::vidora
