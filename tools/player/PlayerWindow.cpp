/*
 * Builds the Player window for one HandOff. The first field titles the window, and a bold heading
 * states the decipher result and the field count. A form lists every field under the caption
 * FieldCaption gives its position, with the second field's mode code spelled out by ModeText.
 */
#include "PlayerWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lumio::player {
namespace {

QString ModeText(const std::string& mode) {
    // Only the codes 0, 1 and 3 get a description; any other value, such as 2, is shown as it
    // stands.
    if (mode == "0")
        return QStringLiteral("0 (页面自定义)");
    if (mode == "1")
        return QStringLiteral("1 (云点播)");
    if (mode == "3")
        return QStringLiteral("3 (去广告播放)");
    return QString::fromStdString(mode);
}

QString Heading(const HandOff& handOff) {
    switch (handOff.state) {
        case ArgumentState::Ok:
            return QStringLiteral("收到播放请求：%1 个字段").arg(handOff.fields.size());
        case ArgumentState::Broken:
            return QStringLiteral("参数密文有误，只解出 %1 个字段").arg(handOff.fields.size());
        case ArgumentState::None:
            break;
    }
    return QStringLiteral("没有收到参数");
}

}  // namespace

PlayerWindow::PlayerWindow(const HandOff& handOff, QWidget* parent) : QWidget(parent) {
    // If there are no fields or the first field is empty, the window keeps the plain title Player.
    QString title = handOff.fields.empty() ? QString() : QString::fromStdString(handOff.fields[0]);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Player")
                                   : QStringLiteral("Player - ") + title);
    setMinimumWidth(520);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Heading(handOff), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    // The form has no parent yet; addLayout below hands it to the window's layout, which then owns
    // it.
    auto* form = new QFormLayout;
    for (size_t i = 0; i < handOff.fields.size(); ++i) {
        QString value =
            i == 1 ? ModeText(handOff.fields[i]) : QString::fromStdString(handOff.fields[i]);
        auto* label = new QLabel(value, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        // Names run from field1, for example field3 for index 2, so each label can be found by
        // name.
        label->setObjectName(QStringLiteral("field%1").arg(i + 1));
        form->addRow(QString::fromStdString(FieldCaption(i)) + QStringLiteral("："), label);
    }
    layout->addLayout(form);
    layout->addStretch();
}

}  // namespace lumio::player
