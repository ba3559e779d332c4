#include "ui/DeviceChooser.h"

#include "ui/RememberedDevice.h"

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr const char* SimulatedSpec = "sim";
constexpr int RelistDelayMs = 300;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// "Emulated Instruments Ramp generator (1d50:6018)", or the ids alone when
// the device's strings could not be read.
std::string Title(const device::UsbDeviceInfo& device) {
    std::string names;
    for (const auto& name : {device.manufacturer, device.productName}) {
        if (!name || name->empty())
            continue;
        if (!names.empty())
            names += ' ';
        names += *name;
    }
    const std::string ids = device.ids;
    return names.empty() ? "USB device " + ids : names + " (" + ids + ")";
}

std::string Place(const device::UsbDeviceInfo& device) {
    const std::string bus = "bus " + std::to_string(device.bus);
    return device.portPath.empty() ? bus + ", root hub" : bus + ", port " + device.portPath;
}

std::string Serial(const device::UsbDeviceInfo& device) {
    if (device.serial)
        return "serial " + *device.serial;
    // Only an opened device tells its serial.
    return device.accessible ? "no serial" : "serial unknown";
}

std::string Access(const device::UsbDeviceInfo& device) {
    if (device.accessible)
        return "you may open it";
    if (device.accessDenied)
        return "access denied; this udev rule grants it:\n" +
               device::UdevRuleLine(device.vendor, device.product);
    return "cannot be opened: " + device.problem;
}

QListWidgetItem* UsbRow(const device::UsbDeviceInfo& device) {
    auto* item = new QListWidgetItem(
        Q(Title(device) + "\n" + Serial(device) + " · " + Place(device) + " · " + Access(device)));
    item->setData(Qt::UserRole, Q(device.setting));
    item->setData(Qt::UserRole + 1, device.accessDenied);
    item->setData(Qt::UserRole + 2, device.accessDenied
                                        ? Q(device::UdevAdvice(device.vendor, device.product))
                                        : QString());
    return item;
}

QListWidgetItem* SimulatedRow() {
    auto* item = new QListWidgetItem(QStringLiteral(
        "Simulated device\nthe ramp generator simulated inside the device library, no hardware"));
    item->setData(Qt::UserRole, QString::fromLatin1(SimulatedSpec));
    return item;
}

QString Summary(int usbDevices, int hubs, device::UsbWatcher::Mode mode) {
    QString text = usbDevices == 0 ? QStringLiteral("No USB device is attached.")
                   : usbDevices == 1
                       ? QStringLiteral("1 USB device is attached.")
                       : QStringLiteral("%1 USB devices are attached.").arg(usbDevices);
    // Hubs are never the ramp generator; "attached" counts the rest.
    if (hubs > 0)
        text += QStringLiteral(" Hubs are not listed.");
    switch (mode) {
    case device::UsbWatcher::Mode::Hotplug:
        return text + QStringLiteral(" The list follows plugging and unplugging.");
    case device::UsbWatcher::Mode::Polling:
        return text +
               QStringLiteral(" The list follows plugging and unplugging, checked every second.");
    case device::UsbWatcher::Mode::Off:
        break;
    }
    return text + QStringLiteral(" The list cannot follow plugging: USB could not be watched.");
}

} // namespace

DeviceChooser::DeviceChooser(const std::string& current, bool remembered, Lister lister,
                             QWidget* parent)
    : QDialog(parent), lister_(std::move(lister)), rememberedAtStart_(remembered) {
    setWindowTitle(QStringLiteral("rampgen: choose a device"));
    // The window opens after this dialog closes; the program must not end then.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* intro = new QLabel(QStringLiteral("Choose the ramp generator the window talks to."));
    list = new QListWidget;
    list->setObjectName(QStringLiteral("DeviceList"));
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A udev rule is long: rows wrap to the list's width rather than hide it.
    list->setWordWrap(true);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSpacing(2);
    summary = new QLabel;
    summary->setWordWrap(true);
    details = new QPlainTextEdit;
    details->setReadOnly(true); // but selectable: the setting and the rule are there to copy
    details->setFixedHeight(details->fontMetrics().lineSpacing() * 6 + 12);
    problem = new QLabel;
    problem->setObjectName(QStringLiteral("RememberProblem"));
    problem->setWordWrap(true);
    problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warning = problem->palette();
    warning.setColor(QPalette::WindowText, QColor(170, 0, 0));
    problem->setPalette(warning);
    problem->hide();
    remember = new QCheckBox(QStringLiteral("Remember this choice"));
    remember->setChecked(remembered);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list, 1);
    layout->addWidget(summary);
    layout->addWidget(details);
    layout->addWidget(problem);
    layout->addWidget(remember);
    layout->addWidget(buttons);
    resize(700, 500);
    // Only now that the button is inside the dialog does the dialog learn it
    // is the default. Set earlier, the dialog made Cancel, the box's first
    // button, its default as it showed, and Return cancelled.
    open->setDefault(true);

    connect(buttons, &QDialogButtonBox::accepted, this, &DeviceChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemSelectionChanged, this, [this] {
        simulatorPreselected_ = false; // the user's own choice from here on
        showDetails();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, &DeviceChooser::accept);

    relistSoon_.setSingleShot(true);
    relistSoon_.setInterval(RelistDelayMs);
    connect(&relistSoon_, &QTimer::timeout, this, &DeviceChooser::relist);
    // Watching starts before the first listing, so no plug falls between
    // them. The watcher calls on its own thread; the listing runs on this one.
    watcher_ = std::make_unique<device::UsbWatcher>([this] {
        QMetaObject::invokeMethod(
            this, [this] { relistSoon_.start(); }, Qt::QueuedConnection);
    });

    relist();
    // The device named at start counts as chosen, as if the user had.
    if (!current.empty())
        selectSetting(Q(current));
}

// The watcher goes first: once it is gone nothing calls into this dialog.
DeviceChooser::~DeviceChooser() {
    watcher_.reset();
}

std::optional<DeviceChoice> DeviceChooser::choice() const {
    const QListWidgetItem* item = selectedItem();
    if (result() != QDialog::Accepted || item == nullptr)
        return std::nullopt;
    return DeviceChoice{item->data(Qt::UserRole).toString().toStdString(), remember->isChecked(),
                        kept_};
}

void DeviceChooser::accept() {
    const QListWidgetItem* item = selectedItem();
    if (item == nullptr)
        return; // Return with no row selected, as the disabled Open
    if (!kept_) {
        const std::string setting = item->data(Qt::UserRole).toString().toStdString();
        const bool keep = remember->isChecked();
        // Forgetting what was never remembered would write for nothing.
        const std::string why = keep                 ? RememberDevice(setting)
                                : rememberedAtStart_ ? ForgetDevice()
                                                     : std::string();
        // Told once; Open again goes on without it.
        if (!why.empty() && problem->isHidden()) {
            problem->setText(
                keep ? QStringLiteral("This choice could not be remembered: %1. Open again to go "
                                      "on without it; the next start will ask again.")
                           .arg(Q(why))
                     : QStringLiteral("The remembered choice could not be forgotten: %1. Open "
                                      "again to go on; the next start will open on it.")
                           .arg(Q(why)));
            problem->show();
            return;
        }
        kept_ = true;
    }
    QDialog::accept();
}

void DeviceChooser::relist() {
    const QListWidgetItem* selected = selectedItem();
    const QString kept = selected != nullptr && !simulatorPreselected_
                             ? selected->data(Qt::UserRole).toString()
                             : QString();
    std::vector<device::UsbDeviceInfo> devices = lister_();
    const auto hubs = std::erase_if(devices, [](const auto& device) { return device.isHub(); });
    const QSignalBlocker quiet(list);
    list->clear();
    for (const device::UsbDeviceInfo& device : devices)
        list->addItem(UsbRow(device));
    list->addItem(SimulatedRow());
    // Only a row the user selected is selected again: the current row alone,
    // which the focus sets, is no choice.
    simulatorPreselected_ = false;
    if (!kept.isEmpty()) {
        selectSetting(kept);
    } else if (devices.empty()) {
        // Nothing else to choose: Open works at once.
        selectSetting(QString::fromLatin1(SimulatedSpec));
        simulatorPreselected_ = true;
    }
    summary->setText(
        Summary(static_cast<int>(devices.size()), static_cast<int>(hubs), watcher_->mode()));
    showDetails();
}

QListWidgetItem* DeviceChooser::selectedItem() const {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void DeviceChooser::selectSetting(const QString& setting) {
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == setting)
            list->setCurrentRow(row);
}

device::UsbWatcher::Mode DeviceChooser::watching() const {
    return watcher_->mode();
}

void DeviceChooser::showDetails() {
    const QListWidgetItem* item = selectedItem();
    open->setEnabled(item != nullptr);
    if (item == nullptr) {
        details->setPlainText(QStringLiteral("Select a device to see how to name it."));
        return;
    }
    const QString setting = item->data(Qt::UserRole).toString();
    QString text =
        QStringLiteral("Device setting: %1 (for --device or RIDODI_DEVICE)").arg(setting);
    if (item->data(Qt::UserRole + 1).toBool())
        text += QStringLiteral("\nThis user may not open it.\n") +
                item->data(Qt::UserRole + 2).toString();
    details->setPlainText(text);
}

std::optional<DeviceChoice> ChooseDevice(const std::string& current, bool remembered) {
    DeviceChooser chooser(current, remembered);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return chooser.choice();
}

} // namespace ui
