#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

namespace lumio::vidora {

// A panel whose children sit at fixed design positions and follow its right edge as anchored:
// left-anchored children stay put, right-anchored ones move with the edge, children anchored on
// both sides stretch.
class AnchorPanel : public QWidget {
public:
    enum Anchor { Left = 1, Right = 2, LeftRight = Left | Right };

    AnchorPanel(int designWidth, QWidget* parent = nullptr);

    // Places child at design (coordinates for the design width) with the given anchors.
    void place(QWidget* child, const QRect& design, Anchor anchor = Left);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QWidget* child;
        QRect design;
        Anchor anchor;
    };
    void layoutChild(const Placement& p);

    int designWidth_;
    std::vector<Placement> placements_;
};

}  // namespace lumio::vidora
