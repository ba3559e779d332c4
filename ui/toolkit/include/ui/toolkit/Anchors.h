#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace toolkit {

enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
};
inline constexpr unsigned DefaultAnchors = AnchorLeft | AnchorTop;

// Keeps a container's controls at their designed distances to its edges as it
// is resized: a control anchored right moves with the right edge, one anchored
// left and right stretches, and a bottom strip spans the full width.
class Anchoring : public QObject {
public:
    // Watches `container`, whose controls were placed for `designSize`.
    Anchoring(QWidget* container, QSize designSize);

    void anchor(QWidget* control, unsigned anchors);
    void alignBottom(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> control;
        unsigned anchors = DefaultAnchors;
        bool alignBottom = false;
        QRect design;
    };

    void arrange();

    QWidget* container_;
    QSize design_;
    std::vector<Item> items_;
};

} // namespace toolkit
