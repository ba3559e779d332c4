/*
 * Turns the program's arguments into either the options to run with or an early exit whose text is
 * already printed. Help and version go to stdout, usage errors to stderr. Qt's own options are
 * registered beside the program's so that they parse, but their values are not read here. A device
 * setting is checked before it is handed on, so a caller that gets options back has one the device
 * library's check accepted, or none from the command line.
 */
#include "ui/CommandLine.h"

#include "device/DeviceSetting.h"
#include "ridodi.h"
#include "text/Wrapped.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#ifndef RAMPGEN_VERSION
// Must stay a string literal, since the version line pastes it between two others.
#define RAMPGEN_VERSION "unknown"
#endif

namespace ui {

namespace {

// The search order told here is not applied by the parser, which only reports what the command
// line says; a change to that order has to be made in this text too.
constexpr const char* Description =
    "The window of the USB ramp generator: read its status, send vendor requests,\n"
    "compose ramps, start and stop its DACs and set its tick.\n"
    "\n"
    "The device is the one named by --device, else by RIDODI_DEVICE, else the choice\n"
    "remembered from the device chooser, else the build's default. When none of them\n"
    "names a device, a chooser lists the attached USB devices and the simulated\n"
    "device before the window opens; Cancel opens the window without a device.";

// The forms of a setting are the library's; the paragraph is wrapped here to
// fit 80 columns, whatever the list grows to.
constexpr const char* DevicePart =
    "A device is named as in RIDODI_DEVICE: " RIDODI_DEVICE_SETTING_FORMS
    ", sim being the simulated ramp generator; for example usb:1d50:6018@1-4.2. The status "
    "strip's tooltip tells the outcome of the latest device call of any button, the device "
    "library's reason when it gave one (a device not connected, access denied, no device "
    "named), and where the device came from. Qt's own options, such as -platform and -style, "
    "are passed on to Qt.";
constexpr std::size_t FooterWidth = 79;

constexpr const char* FilesPart =
    "Files:\n"
    "  ~/.config/rampgen/rampgen.ini\n"
    "                      The device kept by the chooser's \"Remember this choice\"\n"
    "                      ($XDG_CONFIG_HOME/rampgen/rampgen.ini when that is set),\n"
    "                      and where the --preview window was last left.\n"
    "                      To choose again, start with --choose-device; choosing\n"
    "                      there with the box unchecked forgets it.\n"
    "\n"
    "Environment:\n"
    "  RIDODI_DEVICE      The device, unless --device names one.\n"
    "  RIDODI_TIMEOUT_MS  The transfer timeout in milliseconds.\n"
    "  RIDODI_TRACE       A file the device library writes each call to.\n";

// A usage error shows this, not the whole help.
constexpr const char* Usage =
    "Usage: %1 [--device SPEC] [--choose-device] [--preview] [--help] [--version]\n"
    "Try '%1 --help' for more.\n";

// The options QGuiApplication and QApplication take out of the arguments
// themselves; the parser only has to let them pass.
constexpr const char* QtValueOptions =
    "platform platformpluginpath platformtheme plugin qwindowgeometry geometry qwindowtitle title "
    "qwindowicon icon session display name visual style stylesheet qmljsdebugger";
// These take no value. Listed among the value options, one would swallow the argument after it; a
// value option listed here would leave its value behind as an unexpected argument.
constexpr const char* QtFlagOptions = "reverse widgetcount nograb dograb";

// Runs after the program's own options are added. The parser refuses a name that is already taken,
// so a new option must not share one with these lists.
void AddQtOptions(QCommandLineParser& parser) {
    for (const QString& name : QString::fromLatin1(QtValueOptions).split(QLatin1Char(' '))) {
        // Naming a value is what makes the parser take the next argument with the option, as in
        // "-platform offscreen".
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : QString::fromLatin1(QtFlagOptions).split(QLatin1Char(' '))) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The parser names the program only once an application object exists.
QString HelpText(const QCommandLineParser& parser, const QString& program) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    // The wrapped paragraph ends without a line break, so the first "\n" closes its last line and
    // the second leaves a blank one. The local variable does not hide the namespace, because a
    // name before "::" is looked up among namespaces and types only.
    return text + QLatin1Char('\n') +
           QString::fromStdString(text::Wrapped(DevicePart, FooterWidth)) + QStringLiteral("\n\n") +
           QString::fromLatin1(FilesPart);
}

void Print(std::FILE* stream, const QString& text) {
    // The temporary byte array lives until the call ends, so the pointer stays valid. fputs adds
    // no line break; the text brings its own.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

std::variant<CommandLine, EarlyExit> ParseCommandLine(int argc, char** argv) {
    // Keeps the program name first, because the parser skips the first entry.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // "/usr/bin/rampgen" is shown as "rampgen"; the fixed name serves an empty argument list.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("rampgen") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform), so ours read the same way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and end."));
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("The device to open, in RIDODI_DEVICE's syntax (see below); it overrides "
                       "RIDODI_DEVICE and the remembered choice."),
        QStringLiteral("SPEC"));
    const QCommandLineOption choose(
        QStringLiteral("choose-device"),
        QStringLiteral("Open the device chooser before the window even when a device is named."));
    const QCommandLineOption preview(
        QStringLiteral("preview"),
        QStringLiteral("Also show one period of the ramp the ramp panel would send, in a window "
                       "of its own that follows the fields."));
    parser.addOptions({help, version, device, choose, preview});
    AddQtOptions(parser);

    // Prints the error and the short usage, then gives the value to return. The arg call binds to
    // the usage text alone, filling both its "%1" marks, so a "%1" inside the error stays as it
    // is.
    const auto usageError = [&](const QString& error) {
        Print(stderr, program + QStringLiteral(": ") + error + QLatin1Char('\n') +
                          QString::fromLatin1(Usage).arg(program));
        // 2 marks a usage error, against 0 for help and version.
        return EarlyExit{2};
    };
    // parse only reports failure, where process would print and end the program itself. It comes
    // first, so an unknown option is an error even beside --help.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Asked before the version, the stray arguments and the device, so --help wins over --version
    // and over a bad --device value.
    if (parser.isSet(help)) {
        Print(stdout, HelpText(parser, program));
        return EarlyExit{0};
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("rampgen " RAMPGEN_VERSION "\n"));
        return EarlyExit{0};
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    CommandLine options;
    options.chooseDevice = parser.isSet(choose);
    options.preview = parser.isSet(preview);
    // Without --device the field keeps its initial value. When the option is repeated, value gives
    // the last one.
    if (parser.isSet(device)) {
        // The library's own parser: what it would refuse is a usage error here.
        const std::string setting = parser.value(device).toStdString();
        const auto checked = device::CheckDeviceSetting(setting);
        if (!checked.valid)
            return usageError(QStringLiteral("--device: ") + QString::fromStdString(checked.error));
        options.device = setting;
    }
    return options;
}

} // namespace ui
