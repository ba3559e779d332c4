#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace toolkit {

// Every control carries an integer Tag so that controls sharing one handler can
// tell themselves apart (a DAC number, a command value).
int Tag(const QObject* control);
void SetTag(QObject* control, int tag);

// An edit's background and text colours; ResetEditColors returns both to the
// system colours.
void SetEditColors(QLineEdit* edit, const QColor& background, const QColor& text);
void ResetEditColors(QLineEdit* edit);

// A caption that sizes itself to its text unless told otherwise, with an
// opaque background so that a colour fills its whole rectangle.
class Label : public QLabel {
public:
    explicit Label(QWidget* parent);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    void setCaption(const QString& caption);
    void setColor(const QColor& background);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool autoSize_ = true;
};

// A two-arrow spinner bound to an edit: it writes its position as decimal text
// into the edit and stops at the ends of its range. The Up and Down keys in
// the edit step it as its arrows do, read-only edit or not; the spinner
// itself never takes the focus.
class UpDown : public QWidget {
public:
    explicit UpDown(QWidget* parent);

    void associate(QLineEdit* edit);
    QLineEdit* associate() const { return edit_; }
    void setRange(int min, int max);
    int min() const { return min_; }
    int max() const { return max_; }
    void setPosition(int position);
    int position() const { return position_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* edit_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

} // namespace toolkit
