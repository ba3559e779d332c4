#include "ui/PicturePainter.h"

#include "ui/toolkit/FormFont.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

struct Pen {
    plot::LineRole role;
    QColor colour;
    qreal width;
    QList<qreal> dashes; // in pen widths; empty for a solid line
};

// Lower layers first: the grid lies under everything. As in the SVG.
const Pen Pens[] = {
    {plot::LineRole::Grid, QColor(0xe3, 0xe3, 0xe3), 1, {}},
    {plot::LineRole::PhaseBoundary, QColor(0x9a, 0x9a, 0x9a), 1, {4, 3}},
    {plot::LineRole::FullScale, QColor(0xc0, 0x39, 0x2b), 1, {6, 3}},
    {plot::LineRole::Leader, QColor(0x9a, 0x9a, 0x9a), 1, {}},
    {plot::LineRole::Tick, QColor(0x33, 0x33, 0x33), 1, {}},
    {plot::LineRole::Axis, QColor(0x33, 0x33, 0x33), 1, {}},
};

const QColor WaveColour(0x1f, 0x5f, 0xbf);

QColor TextColour(plot::TextRole role) {
    switch (role) {
    case plot::TextRole::Title:
        return QColor(0x11, 0x11, 0x11);
    case plot::TextRole::PhaseLabel:
        return QColor(0x1f, 0x4e, 0x99);
    case plot::TextRole::Caption:
        return QColor(0x55, 0x55, 0x55);
    case plot::TextRole::AxisTitle:
    case plot::TextRole::TickLabel:
        break;
    }
    return QColor(0x22, 0x22, 0x22);
}

// Asked once a family: the font database is slow to answer.
bool Scalable(const QString& family) {
    static QHash<QString, bool> known;
    const auto found = known.constFind(family);
    if (found != known.constEnd())
        return *found;
    return known[family] = QFontDatabase::isScalable(family);
}

// Lines across or along the axes drawn on whole pixels stay sharp; a slanted
// leader needs smoothing.
bool Slanted(const plot::Line& line) {
    return line.from.x != line.to.x && line.from.y != line.to.y;
}

qreal StartOf(const plot::Text& text, qreal width) {
    switch (text.anchor) {
    case plot::Anchor::Middle:
        return -width / 2;
    case plot::Anchor::End:
        return -width;
    case plot::Anchor::Start:
        break;
    }
    return 0;
}

} // namespace

QFont PictureFont(const plot::Text& text, qreal devicePixelRatio) {
    QFont font = toolkit::FormFont(devicePixelRatio);
    // Never larger than laid out, so a text keeps inside its box.
    const int pixels = std::max(1, static_cast<int>(std::floor(text.size)));
    if (!Scalable(font.family())) {
        // A bitmap face can neither shrink nor turn.
        if (pixels < font.pixelSize() || text.vertical)
            font = toolkit::OutlineFormFont(pixels);
    } else {
        font.setPixelSize(pixels);
    }
    font.setBold(text.role == plot::TextRole::Title);
    return font;
}

QRectF DrawnBounds(const plot::Text& text, qreal devicePixelRatio) {
    const QFontMetricsF metrics(PictureFont(text, devicePixelRatio));
    const QString words = QString::fromStdString(text.text);
    const qreal width = metrics.horizontalAdvance(words);
    const qreal start = StartOf(text, width);
    if (text.vertical)
        return {text.at.x - metrics.ascent(), text.at.y - start - width, metrics.height(), width};
    return {text.at.x + start, text.at.y - metrics.ascent(), width, metrics.height()};
}

void PaintPicture(QPainter& painter, const plot::Picture& picture, qreal devicePixelRatio) {
    painter.save();
    painter.fillRect(QRectF(0, 0, picture.width, picture.height), Qt::white);

    for (const Pen& pen : Pens) {
        QPen stroke(pen.colour, pen.width);
        stroke.setCapStyle(Qt::FlatCap);
        if (!pen.dashes.isEmpty())
            stroke.setDashPattern(pen.dashes);
        painter.setPen(stroke);
        for (const plot::Line& line : picture.lines) {
            if (line.role != pen.role)
                continue;
            painter.setRenderHint(QPainter::Antialiasing, Slanted(line));
            painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
        }
    }

    // Segment by segment, in square caps that overlap at the corners: Qt
    // strokes a smoothed polyline, or round caps, as outlines ten and five
    // times slower here, and this is drawn at every keystroke.
    painter.setPen(QPen(WaveColour, 2, Qt::SolidLine, Qt::SquareCap));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t i = 1; i < picture.polyline.size(); ++i) {
        const plot::Point& from = picture.polyline[i - 1];
        const plot::Point& to = picture.polyline[i];
        painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const plot::Text& text : picture.texts) {
        const QFont font = PictureFont(text, devicePixelRatio);
        const QString words = QString::fromStdString(text.text);
        const qreal start = StartOf(text, QFontMetricsF(font).horizontalAdvance(words));
        painter.setFont(font);
        painter.setPen(TextColour(text.role));
        if (text.vertical) {
            painter.save();
            painter.translate(text.at.x, text.at.y);
            painter.rotate(-90);
            painter.drawText(QPointF(start, 0), words);
            painter.restore();
        } else {
            painter.drawText(QPointF(text.at.x + start, text.at.y), words);
        }
    }
    painter.restore();
}

} // namespace ui
