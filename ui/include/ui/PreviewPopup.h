#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>

class QGroupBox;
class TForm1;

namespace ui {

class RampPreview;

// The ramp's picture in a small frameless window near the pointer while it is
// over the ramp panel (its group box and its fields), like a tooltip: it takes
// neither focus nor the pointer, and follows each keystroke while shown. It
// opens below the window or above the panel where there is room, never over
// a field.
// It watches the panel from outside; the window itself is left as it is.
class PreviewPopup : public QFrame {
public:
    // `form` must outlive the popup.
    explicit PreviewPopup(TForm1& form);

    RampPreview* preview() const { return preview_; }

    // Shows the popup near `pointer`, in global coordinates, on its screen.
    void showNear(QPoint pointer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QGroupBox> panel_;
    RampPreview* preview_ = nullptr;
};

} // namespace ui
