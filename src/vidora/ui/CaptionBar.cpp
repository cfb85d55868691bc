/*
 * Builds the caption bar of a frameless window and carries out the window actions its parts ask
 * for. The constructor lays out the tab bar, the caption label and three buttons, and connects the
 * buttons straight to the window's minimise and close, or to toggleMaximized. A left press starts
 * a system move when the window system offers one; otherwise dragging_ and dragOffset_ carry a
 * manual move across press, move and release. showEvent fixes the tab bar's width once styles
 * apply.
 */
#include "CaptionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

namespace lumio::vidora {
namespace {

constexpr int kCaptionHeight = 30;

// Makes one auto-raised button that never takes keyboard focus, 34 pixels wide and 4 pixels
// shorter than the bar (26), showing the style's standard icon.
QToolButton* CaptionButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                           const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(34, kCaptionHeight - 4);
    return button;
}

}  // namespace

TCaptionBar::TCaptionBar(QWidget* window) : QWidget(window), window_(window) {
    // The object names give the style sheet a handle on the bar and on each of its parts.
    setObjectName("SkinForm1");
    setFixedHeight(kCaptionHeight);
    // Together with paintEvent, this lets the style sheet's background be drawn for a plain
    // QWidget subclass.
    setAttribute(Qt::WA_StyledBackground, true);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName("SkinForm1CaptionTabs");
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    // Every tab shows its whole text: the bar takes the width its tabs ask for.
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tabs_->setFocusPolicy(Qt::NoFocus);
    connect(tabs_, &QTabBar::currentChanged, this, &TCaptionBar::captionTabChanged);

    caption_ = new QLabel(this);
    caption_->setObjectName("SkinForm1Caption");
    caption_->setAlignment(Qt::AlignCenter);
    // Presses over the caption pass through to the bar, so dragging or double-clicking the title
    // text moves or maximises the window.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);

    minimize_ = CaptionButton(this, "SkinForm1Minimize", QStyle::SP_TitleBarMinButton, "最小化");
    maximize_ = CaptionButton(this, "SkinForm1Maximize", QStyle::SP_TitleBarMaxButton, "最大化");
    close_ = CaptionButton(this, "SkinForm1Close", QStyle::SP_TitleBarCloseButton, "关闭");
    connect(minimize_, &QToolButton::clicked, window_, &QWidget::showMinimized);
    connect(maximize_, &QToolButton::clicked, this, &TCaptionBar::toggleMaximized);
    connect(close_, &QToolButton::clicked, window_, &QWidget::close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->setSpacing(2);
    // The tabs keep their own width and sit on the bar's lower edge; the caption's stretch of 1
    // takes all the width left between them and the buttons.
    layout->addWidget(tabs_, 0, Qt::AlignBottom);
    layout->addWidget(caption_, 1);
    layout->addWidget(minimize_);
    layout->addWidget(maximize_);
    layout->addWidget(close_);
}

void TCaptionBar::setCaption(const QString& caption) {
    caption_->setText(caption);
}

QString TCaptionBar::caption() const {
    return caption_->text();
}

void TCaptionBar::toggleMaximized() {
    if (window_->isMaximized()) {
        window_->showNormal();
    } else {
        window_->showMaximized();
    }
}

void TCaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    // The window system moves the window where it can; elsewhere we follow the mouse ourselves.
    QWindow* handle = window_->windowHandle();
    if (handle && handle->startSystemMove()) {
        return;
    }
    dragging_ = true;
    // Example: a press at global (500, 20) with the frame's top-left at (300, 10) keeps offset
    // (200, 10), so a later move to (600, 40) puts the frame at (400, 30).
    dragOffset_ = event->globalPosition().toPoint() - window_->frameGeometry().topLeft();
}

void TCaptionBar::mouseMoveEvent(QMouseEvent* event) {
    // A maximised window is not moved, though dragging_ stays set until release.
    if (dragging_ && !window_->isMaximized()) {
        window_->move(event->globalPosition().toPoint() - dragOffset_);
    }
    QWidget::mouseMoveEvent(event);
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared on the release of any button, which ends a manual drag.
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void TCaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only left double clicks act; other buttons do nothing, and the event does not reach the base
    // class.
    if (event->button() == Qt::LeftButton) {
        toggleMaximized();
    }
}

void TCaptionBar::showEvent(QShowEvent* event) {
    // The style sheet widens the tabs only once it is applied, after the layout first measured
    // the bar; measure again so that the last tab is never cut.
    tabs_->setMinimumWidth(tabs_->sizeHint().width());
    QWidget::showEvent(event);
}

void TCaptionBar::paintEvent(QPaintEvent*) {
    // Lets the style sheet paint the bar's background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace lumio::vidora
