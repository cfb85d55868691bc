#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QTabBar;
class QToolButton;

namespace lumio::vidora {

// SkinForm1: the caption bar of the frameless main window, drawn by us. Caption tabs at its
// left end, the window caption, then minimise, maximise and close. The window is moved by
// dragging the caption and maximised or restored by a double click on it.
class TCaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionBar(QWidget* window);

    QTabBar* tabs() const { return tabs_; }
    void setCaption(const QString& caption);
    QString caption() const;

signals:
    void captionTabChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void toggleMaximized();

    QWidget* window_;
    QTabBar* tabs_;
    QLabel* caption_;
    QToolButton* minimize_;
    QToolButton* maximize_;
    QToolButton* close_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace lumio::vidora
