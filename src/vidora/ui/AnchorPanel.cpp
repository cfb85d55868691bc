/*
 * Keeps each placed child at its design rectangle, moved or stretched by how far the panel's width
 * differs from the design width. place records a child and lays it out at once. resizeEvent lays
 * out every recorded child again, so positions follow the current width.
 */
#include "AnchorPanel.h"

namespace lumio::vidora {

AnchorPanel::AnchorPanel(int designWidth, QWidget* parent)
    : QWidget(parent), designWidth_(designWidth) {}

void AnchorPanel::place(QWidget* child, const QRect& design, Anchor anchor) {
    child->setParent(this);
    placements_.push_back({child, design, anchor});
    layoutChild(placements_.back());
}

void AnchorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& p : placements_) {
        layoutChild(p);
    }
}

void AnchorPanel::layoutChild(const Placement& p) {
    // Example: a design width of 1012 and a width of 1212 give dx 200, so a LeftRight child 300
    // wide becomes 500 wide and a Right child at left 900 moves to 1100, while a Left child keeps
    // its rectangle.
    const int dx = width() - designWidth_;
    QRect r = p.design;
    if (p.anchor == LeftRight) {
        // Shrinking below the design width can make the stretched width negative, so it is held at
        // 0.
        r.setWidth(std::max(0, p.design.width() + dx));
    } else if (p.anchor == Right) {
        r.moveLeft(p.design.left() + dx);
    }
    p.child->setGeometry(r);
}

}  // namespace lumio::vidora
