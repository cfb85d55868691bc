/*
 * Shows one modal message box for each Show call, unless an installed hook answers first. The box
 * gets the caption, the text, a warning or question icon, and either an OK button or Yes and No
 * buttons with Chinese labels. The button pressed is mapped to Result.
 */
#include "SkinMessage.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

namespace lumio::vidora {

TSkinMessage::TSkinMessage(QWidget* owner) : QObject(owner), owner_(owner) {
    setObjectName("Message1");
}

TSkinMessage::Result TSkinMessage::Show(const QString& text, const QString& caption, Icon icon,
                                        Buttons buttons) {
    if (hook_) {
        // A hook that returns a Result skips the box entirely; one that returns nothing falls
        // through to it.
        if (auto answer = hook_({text, caption, icon, buttons})) {
            return *answer;
        }
    }
    QMessageBox box(owner_);
    box.setObjectName("Message1Box");
    box.setWindowTitle(caption);
    box.setText(text);
    // Any icon other than Warning shows the question icon.
    box.setIcon(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Question);
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        // The standard buttons are created first and then relabelled.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    } else {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    }
    // exec blocks in a nested event loop until the box closes; any result other than the three
    // buttons becomes Closed.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return Result::Ok;
        case QMessageBox::Yes:
            return Result::Yes;
        case QMessageBox::No:
            return Result::No;
        default:
            return Result::Closed;
    }
}

}  // namespace lumio::vidora
