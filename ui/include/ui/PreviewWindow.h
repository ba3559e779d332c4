#pragma once

#include <QWidget>

class TForm1;

namespace ui {

class RampPreview;

// `rampgen --preview`: the ramp's picture in a window of its own, following
// the fields live. It opens where it was last left (kept with the remembered
// device, under "preview/geometry"), else beside the main window. Closing it
// leaves the program running; closing the main window ends the program.
class PreviewWindow : public QWidget {
public:
    // `form` must outlive the window.
    explicit PreviewWindow(TForm1& form);
    ~PreviewWindow() override;

    RampPreview* preview() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeBesideForm();
    void rememberGeometry() const;

    TForm1& form_;
    RampPreview* preview_ = nullptr;
    bool restored_ = false; // a remembered geometry was applied
    bool shown_ = false;
};

} // namespace ui
