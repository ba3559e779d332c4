#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QGroupBox;
class QLineEdit;
class TForm1;

namespace ui {

class RampPreview;

// The ramp's picture in a small frameless window while the pointer is over
// the ramp panel (its group box and its fields), like a tooltip: it takes
// neither focus nor the pointer, and follows each keystroke while shown. It
// opens outside the main window, on a side with room, shrunk to fit; where
// no side has room for a readable picture it stays hidden (`--preview` shows
// the picture then). It hides when the pointer leaves the panel, and on a
// click or a key anywhere but the fields it plots.
// It watches the panel from outside; the window itself is left as it is.
class PreviewPopup : public QFrame {
public:
    // `form` must outlive the popup.
    explicit PreviewPopup(TForm1& form);
    ~PreviewPopup() override;

    RampPreview* preview() const { return preview_; }

    // Shows the popup beside the window on the screen `pointer` is on (global
    // coordinates), or hides it where there is no room.
    void showNear(QPoint pointer);

    static constexpr QSize PreferredSize{600, 300};
    static constexpr QSize SmallestSize{240, 120};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isPlottedField(const QObject* object) const;

    TForm1& form_;
    QPointer<QGroupBox> panel_;
    RampPreview* preview_ = nullptr;
};

} // namespace ui
