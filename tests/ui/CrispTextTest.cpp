// Text at any display scale: the face the window takes there, and a status
// strip that shows its longest message whole. Besides the usual run, this
// suite runs under QT_SCALE_FACTOR 1.5 and 2 (see CMakeLists.txt).
#include "FormFixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QtMath>

namespace ui_test {
namespace {

using CrispTextTest = FormTest;

TEST_F(CrispTextTest, TheBitmapFaceAtScaleOneAndAnOutlineFaceAtAnyOther) {
    const QFontInfo face(form->font());
    if (form->devicePixelRatioF() == 1.0) {
        EXPECT_EQ(face.family(), "MS Sans Serif");
        EXPECT_FALSE(QFontDatabase::isSmoothlyScalable(face.family(), face.styleName()));
    } else {
        EXPECT_EQ(face.family(), "Tahoma");
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(face.family(), face.styleName()));
    }
    EXPECT_EQ(form->font().pixelSize(), 11) << "in logical pixels, as is the layout";
    EXPECT_EQ(form->size(), QSize(862, 428));
    EXPECT_EQ(form->SuccLabel->geometry(), QRect(0, 415, 862, 13));
}

int TextPixels(const QImage& image, int fromRow, QRgb background) {
    int count = 0;
    for (int y = fromRow; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != background;
    return count;
}

// The strip as the window draws it, along the window's bottom edge, against
// the same text drawn with room to spare: every pixel of the text shows. At a
// fractional scale the strip starts inside a pixel row, which is left out.
TEST_F(CrispTextTest, TheStatusStripShowsItsLongestMessageWhole) {
    library.nextStatus = 31;
    form->ReadButton->click();
    const toolkit::Label* strip = form->SuccLabel;
    ASSERT_EQ(strip->text(), "31: A device attached to the system is not functioning.");

    toolkit::Label roomy(nullptr);
    roomy.setAutoSize(false);
    roomy.setFont(strip->font());
    roomy.setPalette(strip->palette());
    roomy.setAlignment(strip->alignment());
    roomy.setCaption(strip->text());
    roomy.resize(strip->width(), strip->height() * 3);

    const QRgb red = qRgb(255, 0, 0);
    const QImage window = form->grab().toImage();
    const int stripTop = qCeil(strip->y() * window.devicePixelRatio());
    const int whole = TextPixels(roomy.grab().toImage(), 0, red);
    EXPECT_GT(whole, 0);
    EXPECT_EQ(TextPixels(window, stripTop, red), whole);
}

} // namespace
} // namespace ui_test
