#include "ui/StripTooltip.h"

#include "device/StatusText.h"

#include <QTextDocument>
#include <utility>

namespace ui {

void StripTooltip::setDeviceNote(std::string note) {
    deviceNote_ = std::move(note);
}

void StripTooltip::heardAtStart(device::Status status, std::vector<std::string> messages) {
    heardAtStart_ = messages;
    keepReason(status, std::move(messages));
}

void StripTooltip::recordCall(std::string call, device::Status status,
                              std::vector<std::string> messages) {
    heardAtStart_.clear();
    latestCall_ = std::move(call) + ": " + device::StatusText(status);
    if (!messages.empty() || status == 0)
        keepReason(status, std::move(messages));
    else if (status != reasonStatus_)
        reason_.clear(); // a failure of another kind: the kept reason is not its reason
}

void StripTooltip::keepReason(device::Status status, std::vector<std::string> messages) {
    reason_ = std::move(messages);
    reasonStatus_ = status;
}

std::string StripTooltip::text() const {
    std::string out;
    const auto line = [&out](const std::string& text) {
        if (!out.empty())
            out += '\n';
        out += text;
    };
    if (latestCall_) {
        line(*latestCall_);
        for (const std::string& message : reason_)
            line(message);
    } else {
        for (const std::string& message : heardAtStart_)
            line(message);
    }
    if (!deviceNote_.empty()) {
        if (!out.empty())
            out += '\n';
        line(deviceNote_);
    }
    return out;
}

QString StripTooltip::toolTip() const {
    const QString plain = QString::fromStdString(text());
    // A tooltip that looks like markup is shown as markup; a serial number or
    // a path in a message must show as written.
    return Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal)
                                      : plain;
}

} // namespace ui
