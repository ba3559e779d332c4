// rampgen as a whole process: its command line, and which device its window
// opens on. The trace of the library tells whether the window opened (its
// start-up sets the board range) and on which device: the simulated one
// accepts the board range, a USB device does not support it.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString SimStarted = "DACSetBoardRange range=0 status=0";
const QString UsbStarted = "DACSetBoardRange range=0 status=50";

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        // The user's settings stay out of it: the program's and this test's
        // both live in the temporary folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        for (const QString& name : environment.keys())
            if (name.startsWith("RIDODI_"))
                environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", folder.path());
        environment.insert("RIDODI_TRACE", trace());
    }
    ~ProgramTest() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QString trace() const { return folder.filePath("trace"); }

    void Start(const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.start(RAMPGEN_PATH, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The first trace line within the limit, or an empty text.
    QString FirstTraceLine(int limitMs = 10000) {
        const QDeadlineTimer deadline(limitMs);
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            QFile file(trace());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray line = file.readLine();
                if (line.endsWith('\n'))
                    return QString::fromUtf8(line).trimmed();
            }
            QThread::msleep(20);
        }
        return {};
    }

    void Remember(const QString& setting) {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "rampgen", "rampgen")
            .setValue("device", setting);
    }

    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess process;
};

TEST_F(ProgramTest, BadInputEndsWithTheUsageAndStatus2BeforeAnyWindow) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{"--device", "junk"}, "rampgen: --device: 'junk' names no device; use sim, usb:VVVV:PPPP"},
        {{"--device=usb:1d50:601"}, "rampgen: --device: 'usb:1d50:601' names no device"},
        {{"--device"}, "rampgen: Missing value after '--device'."},
        {{"--bogus"}, "rampgen: Unknown option 'bogus'."},
        {{"--device", "sim", "extra"}, "rampgen: unexpected argument 'extra'."},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        Start(arguments);
        ASSERT_TRUE(process.waitForFinished(10000)) << "it waited, as a window would";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith(message)) << err.toStdString();
        EXPECT_TRUE(err.contains("\nUsage: rampgen [--device SPEC] [--choose-device]"));
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(QFile::exists(trace())) << "the library was called";
    }
}

TEST_F(ProgramTest, HelpAndVersionNeedNoDisplay) {
    environment.insert("QT_QPA_PLATFORM", "no-such-platform");
    Start({"--version"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "rampgen " RAMPGEN_VERSION "\n");

    Start({"--help"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    EXPECT_TRUE(help.startsWith("Usage: rampgen [options]\n")) << help.toStdString();
    EXPECT_TRUE(help.contains("--choose-device"));
}

TEST_F(ProgramTest, ARememberedChoiceOpensTheWindowWithoutTheChooser) {
    Remember("sim");
    Start({});
    EXPECT_EQ(FirstTraceLine(), SimStarted);
}

// The file --help names is the one the program reads: written here by its
// path, not through QSettings, so a change of format or name shows.
TEST_F(ProgramTest, TheRememberedChoiceLivesInTheFileHelpNames) {
    Start({"--help"});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    EXPECT_TRUE(help.contains("~/.config/rampgen/rampgen.ini\n")) << help.toStdString();
    EXPECT_TRUE(help.contains("$XDG_CONFIG_HOME/rampgen/rampgen.ini when"));

    ASSERT_TRUE(QDir(folder.path()).mkpath("rampgen"));
    QFile file(folder.filePath("rampgen/rampgen.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\ndevice=sim\n");
    file.close();
    Start({});
    EXPECT_EQ(FirstTraceLine(), SimStarted);
}

TEST_F(ProgramTest, TheCommandLineDeviceOverridesTheVariableAndTheRememberedChoice) {
    environment.insert("RIDODI_DEVICE", "usb:1234:5678");
    Remember("usb:1d50:6018");
    Start({"--device", "sim"});
    EXPECT_EQ(FirstTraceLine(), SimStarted);
}

TEST_F(ProgramTest, TheVariableOverridesTheRememberedChoice) {
    environment.insert("RIDODI_DEVICE", "usb:1234:5678");
    Remember("sim");
    Start({});
    EXPECT_EQ(FirstTraceLine(), UsbStarted);
}

TEST_F(ProgramTest, QtsOwnOptionsPassOnToQt) {
    environment.remove("QT_QPA_PLATFORM");
    Start({"-platform", "offscreen", "--device", "sim"});
    EXPECT_EQ(FirstTraceLine(), SimStarted);
}

// The chooser waits for the user, so no window opens and nothing reaches
// the library; a window that opened would show within the wait.
TEST_F(ProgramTest, NothingNamedOpensTheChooserBeforeTheWindow) {
    if (!QString(RAMPGEN_BUILD_DEFAULT_DEVICE).isEmpty())
        GTEST_SKIP() << "this build names a default device";
    Start({});
    EXPECT_EQ(FirstTraceLine(2000), "");
    EXPECT_EQ(process.state(), QProcess::Running);

    process.kill();
    process.waitForFinished();
    Remember("sim");
    Start({"--choose-device"});
    EXPECT_EQ(FirstTraceLine(2000), "") << "--choose-device asks even when a device is remembered";
    EXPECT_EQ(process.state(), QProcess::Running);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
