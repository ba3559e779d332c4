// Where the previews open, what comes back of a remembered geometry, and
// what the preview says of a field that wraps: the pure parts, by table.
#include "ui/PreviewPlacement.h"
#include "FormFixture.h"
#include "ui/PreviewPopup.h"
#include "ui/PreviewSettings.h"
#include "ui/RampPreview.h"
#include "ui/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/stat.h>
#include <unistd.h>

namespace ui_test {
namespace {

// The expected rectangles below are worked out from this size and the panel corner, so a change to
// either means recomputing them.
constexpr QSize FormSize(862, 428);
// The ramp panel's place in the window.
constexpr QPoint PanelCorner(7, 232);
constexpr QSize PanelSize(606, 169);

// The window as Qt first shows it without a window manager: centred.
QRect CentredForm(QSize screen) {
    // At 1280x800 the corner is ((1280 - 862) / 2, (800 - 428) / 2) = (209, 186). On a screen 800
    // wide x is -31: the window overhangs both sides and leaves no room beside it.
    return {
        QPoint((screen.width() - FormSize.width()) / 2, (screen.height() - FormSize.height()) / 2),
        FormSize};
}

// The anchor is the ramp panel moved into screen coordinates, so a popup below the window lines up
// with the panel's left edge: x = 209 + 7 = 216 at 1280x800.
ui::PlacementRequest PopupRequest(QSize screen) {
    const QRect form = CentredForm(screen);
    return {.screen = QRect(QPoint(0, 0), screen),
            .window = form,
            .preferred = ui::PreviewPopup::PreferredSize,
            .minimum = ui::PreviewPopup::SmallestSize,
            .gap = 4,
            .anchor = QRect(form.topLeft() + PanelCorner, PanelSize)};
}

// Here the anchor is the whole window, so the preview lines up with the window's own left edge, x
// = 209 at 1280x800, and the wider gap puts its top at 186 + 428 + 8 = 622.
ui::PlacementRequest WindowRequest(QSize screen) {
    const QRect form = CentredForm(screen);
    return {.screen = QRect(QPoint(0, 0), screen),
            .window = form,
            .preferred = QSize(640, 360),
            .minimum = QSize(240, 120),
            .gap = 8,
            .anchor = form};
}

TEST(PreviewPlacementTest, BothPreviewsOpenBesideTheWindowOnTheSideWithRoom) {
    // An empty expected value means that no side has room. At 1024x600 the centred window leaves
    // 600 - 514 - 4 = 82 px below and 81 - 4 = 77 px on the right.
    struct Case {
        const char* what;
        ui::PlacementRequest request;
        std::optional<QRect> expected;
    };
    const Case cases[] = {
        // 186 px free below and above: the popup shrinks to the room below.
        {"popup 1280x800", PopupRequest({1280, 800}), QRect(216, 618, 600, 182)},
        // 248 px on the right hold the minimum, but below keeps more picture.
        {"popup 1366x768", PopupRequest({1366, 768}), QRect(259, 602, 600, 166)},
        {"popup 1920x1080", PopupRequest({1920, 1080}), QRect(536, 758, 600, 300)},
        {"popup 1024x600", PopupRequest({1024, 600}), std::nullopt},
        {"popup 800x600", PopupRequest({800, 600}), std::nullopt},
        {"window 1280x800", WindowRequest({1280, 800}), QRect(209, 622, 640, 178)},
        {"window 1366x768", WindowRequest({1366, 768}), QRect(252, 606, 640, 162)},
        {"window 1920x1080", WindowRequest({1920, 1080}), QRect(529, 762, 640, 318)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto placed = ui::PlaceBesideWindow(c.request);
        EXPECT_EQ(placed, c.expected);
        // EXPECT_EQ lets the test run on after a mismatch, so an empty result has to be skipped
        // here before it is dereferenced.
        if (!placed)
            continue;
        EXPECT_FALSE(placed->intersects(c.request.window));
        // QRect::contains counts the edges as inside, so a popup that ends exactly at the screen's
        // bottom, 618 + 182 = 800, passes.
        EXPECT_TRUE(c.request.screen.contains(*placed));
        EXPECT_GE(placed->width(), c.request.minimum.width());
        EXPECT_GE(placed->height(), c.request.minimum.height());
    }
}

// Right, left and above in their turn, each against the window's edge.
TEST(PreviewPlacementTest, EachSideIsTakenWhenTheOnesBeforeItHaveNoRoom) {
    const QRect screen(0, 0, 1000, 1000);
    struct Case {
        QRect window;
        QRect expected;
    };
    // In the first two rows 1000 - 900 - 4 = 96 px are left below, less than the minimum height of
    // 120. The window's edge, the gap and the preferred size then give the place: left is 700 - 4
    // - 600 = 96, above is 500 - 4 - 300 = 196.
    const Case cases[] = {
        {QRect(0, 0, 300, 900), QRect(304, 0, 600, 300)},    // right
        {QRect(700, 0, 300, 900), QRect(96, 0, 600, 300)},   // left
        {QRect(0, 500, 1000, 500), QRect(0, 196, 600, 300)}, // above
        {QRect(0, 850, 1000, 150), QRect(0, 546, 600, 300)}, // above, no room below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.window));
        EXPECT_EQ(ui::PlaceBesideWindow({.screen = screen,
                                         .window = c.window,
                                         .preferred = QSize(600, 300),
                                         .minimum = QSize(240, 120),
                                         .gap = 4,
                                         .anchor = c.window}),
                  c.expected);
    }
}

TEST(PreviewSettingsTest, ARememberedGeometryIsClampedToItsScreen) {
    const QRect screen(0, 0, 1280, 800);
    const QSize minimum(240, 120);
    struct Case {
        const char* what;
        QRect stored;
        QRect expected;
    };
    // The size is settled before the corner, since the corner's limit depends on it: 640x360 at
    // (5000, 5000) moves to (1280 - 640, 800 - 360) = (640, 440).
    const Case cases[] = {
        {"as left", QRect(12, 12, 640, 360), QRect(12, 12, 640, 360)},
        {"oversized", QRect(0, 0, 99999, 99999), QRect(0, 0, 1280, 800)},
        {"off-screen", QRect(5000, 5000, 640, 360), QRect(640, 440, 640, 360)},
        {"negative corner", QRect(-300, -200, 640, 360), QRect(0, 0, 640, 360)},
        {"too small to read", QRect(10, 10, 50, 20), QRect(10, 10, 240, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::FitToScreen(c.stored, screen, minimum), c.expected);
    }
}

TEST(PreviewSettingsTest, OnlyARectangleWithASizeIsTakenFromTheStore) {
    EXPECT_EQ(ui::StoredGeometry(QRect(5, 6, 300, 200)), QRect(5, 6, 300, 200));
    EXPECT_EQ(ui::StoredGeometry(QRect(5, 6, -300, 200)), std::nullopt) << "negative size";
    EXPECT_EQ(ui::StoredGeometry(QRect(5, 6, 0, 0)), std::nullopt);
    EXPECT_EQ(ui::StoredGeometry(QStringLiteral("junk")), std::nullopt);
    // The length is passed explicitly, so the array holds exactly these three bytes without a
    // terminator.
    EXPECT_EQ(ui::StoredGeometry(QByteArray("\x01\xd9\xd0", 3)), std::nullopt) << "cut short";
    // What earlier versions stored.
    QWidget widget;
    widget.resize(300, 200);
    widget.move(40, 60);
    // saveGeometry() returns a QByteArray, not a QRect, so both kinds of stored value must lead to
    // the same rectangle.
    EXPECT_EQ(ui::StoredGeometry(widget.saveGeometry()), QRect(40, 60, 300, 200));
}

// Opening a FIFO for reading waits for a writer: QSettings must never get to it.
TEST(PreviewSettingsTest, OnlyAnAbsentOrReadableRegularFileIsOpened) {
    QTemporaryDir folder;
    const QString file = folder.filePath("rampgen.ini");
    EXPECT_TRUE(ui::SettingsFileUsable(file)) << "absent: written on the first save";
    // A regular file used as a folder makes the path below it impossible to create, unlike the
    // merely absent file above, which can still be written.
    QFile plain(folder.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(ui::SettingsFileUsable(folder.filePath("plain/rampgen.ini")))
        << "below a file, not a folder";
    QFile regular(file);
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    EXPECT_TRUE(ui::SettingsFileUsable(file));
    const QString fifo = folder.filePath("fifo.ini");
    // Mode 0600 lets the owner read the FIFO, so it is refused for its type and not for its
    // permissions.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(ui::SettingsFileUsable(fifo));
    EXPECT_FALSE(ui::SettingsFileUsable(folder.path())) << "a folder";
    if (geteuid() != 0) { // root reads any file
        // This comes last because it spoils the file accepted above; only the permissions differ
        // between the two checks. The temporary folder can still be removed, as deleting a file
        // needs rights on its folder, not on the file.
        ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0), 0);
        EXPECT_FALSE(ui::SettingsFileUsable(file)) << "unreadable";
    }
}

TEST(WrapNoticeTest, EachFieldThatWrapsIsNamedWithTheValueSent) {
    struct Case {
        device::RampTexts typed;
        QString notice;
    };
    // The value sent is the remainder by 256 or 65536: 300 - 256 = 44, 70000 - 65536 = 4464, and
    // -1 wraps to 65535. The notice gives the typed number in decimal, so $10001 reads 65537. Two
    // wrapping fields give two lines, hold before ramp-down.
    const Case cases[] = {
        {{.rampDown = "300"}, "ramp-down 300 is sent as 44 (its low 8 bits)"},
        {{.amplitude = "70000"}, "amplitude 70000 is sent as 4464 (its low 16 bits)"},
        {{.bias = "-1"}, "bias -1 is sent as 65535 (its low 16 bits)"},
        {{.rampUp = "$10001"}, "ramp-up 65537 is sent as 1 (its low 16 bits)"},
        {{.dac = "65538"}, "DAC 65538 is sent as 2 (its low 16 bits)"},
        {{.hold = "65535", .rampDown = "255"}, ""}, // the largest that fit
        {{.hold = "65536", .rampDown = "256"},
         "hold 65536 is sent as 0 (its low 16 bits)\nramp-down 256 is sent as 0 (its low 8 bits)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        device::RampTexts typed = c.typed;
        // Fields a case leaves unset get "0", which fits any width and so adds no line to the
        // notice. The pointers refer to the local copy, as the cases are const.
        for (device::Typed* field : {&typed.dac, &typed.bias, &typed.amplitude, &typed.rampUp,
                                     &typed.hold, &typed.rampDown})
            if (!*field)
                *field = "0";
        device::Ramp sent;
        device::ConvertRamp(typed, device::Fit::LowBits, sent);
        EXPECT_EQ(ui::WrapNotice(typed, sent), c.notice);
    }
}

} // namespace
} // namespace ui_test
