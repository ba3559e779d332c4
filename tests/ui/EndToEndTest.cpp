// The window on the real device library and its simulated ramp generator,
// with every call traced to a file and compared with what was clicked.
#include "device/RidodiLibrary.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/toolkit/ErrorBox.h"

#include <QApplication>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path TracePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("rampgen-ui-e2e-" + std::to_string(::getpid()) + ".trace");
    return path;
}

// Each test reads only the trace lines its own clicks added.
class EndToEndTest : public ::testing::Test {
protected:
    EndToEndTest() {
        previous_ = toolkit::SetErrorReporter(
            [this](const QString& text) { errors.push_back(text.toStdString()); });
        std::ifstream trace(TracePath());
        std::string line;
        while (std::getline(trace, line))
            ++skip_;
    }
    ~EndToEndTest() override { toolkit::SetErrorReporter(previous_); }

    std::vector<std::string> NewTraceLines() const {
        std::ifstream trace(TracePath());
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t n = 0; std::getline(trace, line); ++n)
            if (n >= skip_)
                lines.push_back(line);
        return lines;
    }

    device::RidodiLibrary library;
    std::vector<std::string> errors;

private:
    std::size_t skip_ = 0;
    toolkit::ErrorReporter previous_;
};

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

TEST_F(EndToEndTest, ComposedRampIsOutputAndReadBackFromTheDac) {
    TForm1 form(library);
    form.AmplitudeEdit->setText("1000");
    form.DACNumEdit->setText("1");
    ASSERT_EQ(Text(form.FriendlyEdit), " 00 00 E8 03 88 13 64 00 1E");
    form.FriendlyButton->click();
    EXPECT_EQ(form.SuccLabel->text(), "");

    form.UpDown1->upButton()->click();
    form.ReadButton->click();
    const std::string running = Text(form.ReadDataEdit);
    // DAC 1, running, its record, divisor 1600, board range 0, then the live output.
    EXPECT_TRUE(
        QRegularExpression("^01 01 00 00 E8 03 88 13 64 00 1E 40 06 00 [0-9A-F]{2} [0-9A-F]{2}$")
            .match(form.ReadDataEdit->text())
            .hasMatch())
        << running;
    EXPECT_EQ(Text(form.ReadLenEdit), "10");

    form.HzEdit->setText("1000");
    form.InitTickRateButton->click();
    form.stop1->click();
    form.ReadLenEdit->setText("e");
    form.ReadButton->click();
    const std::string stopped = Text(form.ReadDataEdit);
    EXPECT_EQ(stopped, "01 00 00 00 E8 03 88 13 64 00 1E A0 0F 00");
    EXPECT_EQ(Text(form.ReadLenEdit), "0E");

    const std::vector<std::string> expected = {
        "DACSetBoardRange range=0 status=0",
        "GenericVendorWrite request=C6 value=0001 index=0001 size=9 status=0 data=00 00 E8 03 88 "
        "13 64 00 1E",
        "GenericVendorRead request=C6 value=0000 index=0001 capacity=22 received=16 status=0 "
        "data=" +
            running,
        "GenericVendorWrite request=C6 value=8000 index=0FA0 size=0 status=0 data=null",
        "GenericVendorWrite request=C6 value=0002 index=0001 size=0 status=0 data=null",
        "GenericVendorRead request=C6 value=0000 index=0001 capacity=14 received=14 status=0 "
        "data=" +
            stopped,
    };
    EXPECT_EQ(NewTraceLines(), expected);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EndToEndTest, ALowLevelWriteTheDeviceRefusesStallsAndPaintsTheStripRed) {
    TForm1 form(library);
    form.WriteDataEdit->setText("12 34");
    form.WriteButton->click();
    EXPECT_EQ(form.SuccLabel->text(), "31: A device attached to the system is not functioning.");
    EXPECT_EQ(form.SuccLabel->palette().color(QPalette::Window), QColor(255, 0, 0));

    const std::vector<std::string> expected = {
        "DACSetBoardRange range=0 status=0",
        "GenericVendorWrite request=C6 value=0000 index=0000 size=2 status=31 data=12 34",
    };
    EXPECT_EQ(NewTraceLines(), expected);
    EXPECT_TRUE(errors.empty());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The library reads its settings once, on its first call.
    ::setenv("RIDODI_DEVICE", "sim", 1);
    ::setenv("RIDODI_TRACE", TracePath().c_str(), 1);
    QApplication application(argc, argv);
    ui::InitializeApplication(application);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove(TracePath());
    return result;
}
