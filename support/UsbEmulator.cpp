/*
 * Emulates USB devices for libusb inside a umockdev testbed: plug() publishes a device node, its
 * sysfs entry and an ioctl handler, and unplug() withdraws the device. Control transfers arrive on
 * umockdev's thread, where submit() works out the reply at once and queues the URB, and reap()
 * hands it back when it is due or discarded. One mutex per emulator guards that queue, the handler
 * and the log, while the testbed is shared and counted across the process. runWithoutRoot stands
 * apart: it lets a probe see the testbed as a user without privileges.
 */
#include "support/UsbEmulator.h"

#include "SimulatedDevice.h"

#include <grp.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>

namespace ridodi_test {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A control URB's buffer begins with the setup packet and the payload follows it, so payload
// offsets and lengths below leave these bytes out.
constexpr std::size_t SetupSize = 8;

// Two uppercase digits per byte with no separator, as the testbed's H: lines want them: {18, 1}
// gives "1201".
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char pair[3];
    for (const auto b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += pair;
    }
    return out;
}

// Turns a failed umockdev call into an exception. The GError is freed once its message is copied,
// so the caller must not use it afterwards.
void check(gboolean ok, GError* error, const char* what) {
    if (ok)
        return;
    std::string message = std::string("UsbEmulator: ") + what;
    if (error != nullptr) {
        message += std::string(": ") + error->message;
        g_error_free(error);
    }
    throw std::runtime_error(message);
}

// Index 0 in a device descriptor says that there is no such string.
std::uint8_t stringIndex(const std::string& text, std::uint8_t index) {
    return text.empty() ? 0 : index;
}

// The descriptors sysfs shows for the device: one configuration with one
// vendor-specific interface, which is all libusb needs to list it.
std::vector<std::uint8_t> descriptors(const UsbIdentity& id) {
    // Descriptor fields of two bytes go low byte first: 0x1D50 becomes 0x50, 0x1D.
    const auto lo = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const auto hi = [](unsigned v) { return static_cast<std::uint8_t>(v >> 8); };
    return {// device: USB 2.0, class per interface, EP0 64 bytes, strings 1 2 3
            18, 1, 0x00, 0x02, 0, 0, 0, 64, lo(id.vendor), hi(id.vendor), lo(id.product),
            hi(id.product), 0x00, 0x01, stringIndex(id.manufacturer, 1),
            stringIndex(id.productName, 2), stringIndex(id.serial, 3), 1,
            // configuration 1: one interface, bus powered, 100 mA
            9, 2, 18, 0, 1, 1, 0, 0x80, 50,
            // interface 0: vendor specific, no endpoints beyond EP0
            9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
}

// A hub between the root and a device. libusb lists it, and learns the port
// paths of the devices behind it from its place.
std::vector<std::uint8_t> hubDescriptors() {
    return {// device: USB 2.0, hub class, ids 1209:0001, no strings
            18, 1, 0x00, 0x02, 9, 0, 1, 64, 0x09, 0x12, 0x01, 0x00, 0x00, 0x01, 0, 0, 0, 1,
            // configuration 1: one interface, self powered
            9, 2, 25, 0, 1, 1, 0, 0xE0, 0,
            // interface 0: hub, one interrupt endpoint for port changes
            9, 4, 0, 0, 1, 9, 0, 0, 0, 7, 5, 0x81, 3, 1, 0, 12};
}

// Describes a device in umockdev's text format. The P: line takes the path without "/sys" and the
// N: line the node without "/dev/", so both arguments must start with those prefixes. E: lines are
// udev properties, A: lines text attributes, and H: a binary attribute in hex.
std::string sysfsDevice(const std::string& syspath, const std::string& devnode, int bus,
                        int address, const std::vector<std::uint8_t>& descriptors) {
    // The udev properties are padded and the attributes are not: bus 1 gives BUSNUM=001 but
    // busnum=1.
    char busnum[8];
    char devnum[8];
    std::snprintf(busnum, sizeof busnum, "%03d", bus);
    std::snprintf(devnum, sizeof devnum, "%03d", address);
    return "P: " + syspath.substr(4) + "\nN: " + devnode.substr(5) +
           "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "E: BUSNUM=" +
           busnum + "\nE: DEVNUM=" + devnum + "\nE: DEVNAME=" + devnode +
           "\nA: busnum=" + std::to_string(bus) + "\nA: devnum=" + std::to_string(address) +
           "\nA: speed=480\nA: bConfigurationValue=1\nH: descriptors=" + hex(descriptors) + "\n";
}

std::string devnodeOf(int bus, int address) {
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, address);
    return node;
}

// One testbed for every emulator of the process: umockdev points a process at
// one testbed (UMOCKDEV_DIR), so a second would hide the devices of the first.
// Hubs stay until the last emulator is gone.
struct SharedTestbed {
    UMockdevTestbed* testbed = nullptr;
    int users = 0;
    std::set<std::string> hubs; // their sysfs paths
};

// Nothing here takes a lock, so emulators must be created, plugged and destroyed by one thread at
// a time.
SharedTestbed& shared() {
    static SharedTestbed instance;
    return instance;
}

// The string umockdev returns is ours to free, so its text is copied out first.
std::string rootDir(UMockdevTestbed* testbed) {
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    std::string text = root;
    g_free(root);
    return text;
}

// A process that gave up root (runWithoutRoot) must still reach the testbed:
// its netlink stand-ins are new sockets in the root, and the preload connects
// to an ioctl socket for every node it opens (the node's own, or the default
// one), even when the open failed, and ends the process if it cannot.
void openToEveryone(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("UsbEmulator: cannot change the mode of " + path);
}

// The first user creates the testbed and opens it up; later ones share it. Each call needs a
// matching releaseTestbed().
UMockdevTestbed* acquireTestbed() {
    SharedTestbed& s = shared();
    if (s.users++ == 0) {
        s.testbed = umockdev_testbed_new();
        const std::string root = rootDir(s.testbed);
        // The sticky bit lets everyone create sockets here without letting users remove one
        // another's.
        openToEveryone(root, 01777);
        openToEveryone(root + "/ioctl/_default", 0666);
    }
    return s.testbed;
}

void releaseTestbed() {
    SharedTestbed& s = shared();
    if (--s.users > 0)
        return;
    g_object_unref(s.testbed);
    s.testbed = nullptr;
    // The next testbed starts without hubs. A path left in the set would make placeDevice() skip a
    // hub that is no longer there.
    s.hubs.clear();
}

// The sysfs path of the device at `ports` ("4.2") on `bus`, with the hubs
// above it added to the testbed where missing.
std::string placeDevice(UMockdevTestbed* testbed, int bus, const std::string& ports) {
    const std::string busText = std::to_string(bus);
    std::string path = "/sys/devices/pci0000:00/0000:00:14.0/usb" + busText;
    std::string name = busText + "-";
    std::size_t start = 0;
    // Each pass takes one port number. For bus 1 and "4.2", the first adds the hub .../usb1/1-4
    // and the second returns .../usb1/1-4/1-4.2. A path without a dot returns at once and needs no
    // hub.
    for (;;) {
        const auto dot = ports.find('.', start);
        // When no dot is left, the count is far too large and substr() cuts it at the end of the
        // text.
        name += ports.substr(start, dot - start);
        path += "/" + name;
        if (dot == std::string::npos)
            return path;
        SharedTestbed& s = shared();
        // insert() reports false for a hub that an earlier device brought along, so a hub is added
        // and announced once per testbed.
        if (s.hubs.insert(path).second) {
            // The set already holds the new path, so the first hub gets address 101. A device on
            // the same bus must use none of the hubs' addresses, because the node's name is made
            // from bus and address alone.
            const int address = 100 + static_cast<int>(s.hubs.size());
            GError* error = nullptr;
            check(umockdev_testbed_add_from_string(
                      testbed,
                      sysfsDevice(path, devnodeOf(bus, address), bus, address, hubDescriptors())
                          .c_str(),
                      &error),
                  error, "add hub");
            umockdev_testbed_uevent(testbed, path.c_str(), "add");
        }
        name += '.';
        start = dot + 1;
    }
}

// Makes UTF-16LE by putting a zero after each char, which holds for ASCII text only: "RG" gives 6,
// 3, 'R', 0, 'G', 0. The length has to fit one byte, so the text may have at most 126 characters.
std::vector<std::uint8_t> stringDescriptor(const std::string& text) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    for (const char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// A submitted URB whose result is settled but not yet handed back. It can be reaped once readyAt
// has passed, unless waitsForDiscard holds it back; a discarded one can be reaped at once.
struct PendingUrb {
    UMockdevIoctlData* urb = nullptr; // a reference we hold until it is reaped
    SteadyClock::time_point readyAt;
    bool waitsForDiscard = false;
    bool discarded = false;
    // Zero or a negative errno, the form usbfs uses in a URB.
    int status = 0;
    // Counts payload bytes only, without the setup packet.
    int actualLength = 0;
};

} // namespace

struct UsbEmulator::Impl {
    UsbIdentity id;
    UMockdevTestbed* testbed = nullptr;
    std::string devnode;
    std::string syspath;

    mutable std::mutex mutex; // guards what follows; umockdev calls in on its own thread
    ControlHandler handler;
    // Filled by answer() in order of arrival; string requests are left out.
    std::vector<SeenTransfer> seen;
    std::deque<PendingUrb> pending;
    // While this is false, submissions fail with ENODEV, but queued URBs can still be reaped or
    // discarded.
    bool plugged = false;
    bool ignoreStrings = false;
    // Used by plug() and detachIoctl() without the mutex; the code that runs on umockdev's thread
    // does not touch it.
    UMockdevIoctlBase* ioctl = nullptr;

    // Drops the handler of an earlier plug, with what its connection left behind.
    void detachIoctl() {
        if (ioctl == nullptr)
            return;
        GError* error = nullptr;
        // A failed detach does not stop the cleanup; its error is only freed.
        if (!umockdev_testbed_detach_ioctl(testbed, devnode.c_str(), &error))
            g_clear_error(&error);
        g_object_unref(ioctl);
        ioctl = nullptr;
        // Each URB the host never reaped still holds the reference taken in submit(), which has to
        // be dropped here.
        const std::lock_guard lock(mutex);
        for (PendingUrb& p : pending)
            g_object_unref(p.urb);
        pending.clear();
    }

    // A GLib signal calls a plain C function, so the emulator comes back through the user data
    // pointer. The Impl must therefore outlive the attached handler.
    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<Impl*>(self)->handle(client);
    }

    // TRUE tells umockdev that the request is taken care of, so the method called must complete
    // the client exactly once before it returns.
    gboolean handle(UMockdevIoctlClient* client) {
        const std::lock_guard lock(mutex);
        switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_SUBMITURB:
            submit(client);
            return TRUE;
        case USBDEVFS_REAPURB:
        // Both requests are answered without waiting: when nothing is due, either one gets EAGAIN.
        case USBDEVFS_REAPURBNDELAY:
            reap(client);
            return TRUE;
        case USBDEVFS_DISCARDURB:
            discard(client);
            return TRUE;
        default:
            return FALSE; // umockdev answers the rest as an unknown ioctl
        }
    }

    // The ioctl argument is the pointer the host passed; resolving it reads
    // what it points to from the host's memory.
    void submit(UMockdevIoctlClient* client) {
        if (!plugged) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        GError* error = nullptr;
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(
            umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb), &error);
        if (urbData == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        UMockdevIoctlData* buffer = nullptr;
        // Other transfer types, and buffers too short for a setup packet, leave `buffer` null and
        // end in EINVAL. The comparison is made in int, because a negative length turned into
        // std::size_t would pass as a huge one.
        if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= int{SetupSize})
            buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                 urb->buffer_length, &error);
        if (buffer == nullptr) {
            g_clear_error(&error);
            g_object_unref(urbData);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return;
        }
        std::uint8_t* bytes = buffer->data;
        // The two-byte fields arrive low byte first: 0x00, 0x01 in bytes 6 and 7 make a length of
        // 256.
        ControlSetup setup{bytes[0], bytes[1], static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
                           static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8),
                           static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8)};
        // The setup packet may announce more than the buffer holds, so the smaller number bounds
        // the copies: a length of 64 in a 24-byte buffer leaves 16.
        const std::size_t room = urb->buffer_length - SetupSize;
        const std::size_t length = std::min<std::size_t>(setup.length, room);
        std::span<const std::uint8_t> out;
        if (!setup.isIn())
            out = std::span<const std::uint8_t>(bytes + SetupSize, length);

        // The handler runs at submission even when its reply is to come late, so the device sees
        // requests in the order they were submitted. The delay only moves the time of reaping.
        const ControlReply reply = answer(setup, out);
        PendingUrb p;
        p.readyAt = SteadyClock::now() + reply.delay;
        switch (reply.outcome) {
        case ControlReply::Outcome::Complete:
            if (setup.isIn()) {
                // A reply longer than the host asked for is cut; a shorter one ends as a short
                // read.
                const std::size_t n = std::min(reply.in.size(), length);
                std::copy_n(reply.in.begin(), n, bytes + SetupSize);
                p.actualLength = static_cast<int>(n);
            } else {
                // Without outAccepted the whole payload counts as taken, and a larger value is
                // capped to it.
                p.actualLength = static_cast<int>(
                    std::min<std::size_t>(reply.outAccepted.value_or(length), length));
            }
            break;
        case ControlReply::Outcome::Stall:
            // This is how usbfs reports a stalled control transfer.
            p.status = -EPIPE;
            break;
        case ControlReply::Outcome::NoAnswer:
            // The URB stays queued until the host discards it or unplug() ends it.
            p.waitsForDiscard = true;
            break;
        case ControlReply::Outcome::Lost:
            p.status = -ENODEV;
            break;
        }
        g_object_unref(buffer);
        p.urb = urbData;
        pending.push_back(p);
        // Zero only says that the URB was accepted. How the transfer went, a stall included,
        // reaches the host when it reaps.
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    // Runs with the mutex held, and so does the handler it calls. A handler must not call this
    // emulator's locking methods, such as transfers() or setHandler(), or it would wait for
    // itself.
    ControlReply answer(const ControlSetup& setup, std::span<const std::uint8_t> out) {
        // GET_DESCRIPTOR for strings: the languages, then the manufacturer,
        // product and serial.
        if (setup.requestType == 0x80 && setup.request == 6 && (setup.value >> 8) == 3) {
            if (ignoreStrings)
                return ControlReply::noAnswer();
            ControlReply reply;
            const unsigned index = setup.value & 0xFF;
            // The indexes are those given out in descriptors(). An empty text has index 0 there,
            // and asking for it by its usual index stalls.
            const std::string* text = index == 1   ? &id.manufacturer
                                      : index == 2 ? &id.productName
                                      : index == 3 ? &id.serial
                                                   : nullptr;
            if (index == 0)
                reply.in = {4, 3, 0x09, 0x04};
            else if (text != nullptr && !text->empty())
                reply.in = stringDescriptor(*text);
            else
                return ControlReply::stall();
            return reply;
        }
        // Recorded before the handler is looked at, so a request that stalls for want of one is in
        // the log too. The payload is copied because `out` points into the URB's buffer.
        seen.push_back({setup, std::vector<std::uint8_t>(out.begin(), out.end())});
        if (!handler)
            return ControlReply::stall();
        return handler(setup, out);
    }

    void reap(UMockdevIoctlClient* client) {
        const auto now = SteadyClock::now();
        // Takes the first URB in submission order that is due, so one delayed by 50 ms does not
        // hold up a later one without a delay.
        const auto ready = std::find_if(pending.begin(), pending.end(), [&](const PendingUrb& p) {
            return p.discarded || (!p.waitsForDiscard && p.readyAt <= now);
        });
        if (ready == pending.end()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(ready->urb->data);
        // A discarded URB ends with -ENOENT: that is how the host sees its timeout end.
        urb->status = ready->discarded ? -ENOENT : ready->status;
        urb->actual_length = ready->discarded ? 0 : ready->actualLength;
        // The argument points at the host's variable that receives the URB's address.
        GError* error = nullptr;
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                              0, sizeof(void*), &error);
        // The URB stays queued on this path, so a later reap can still fetch it.
        if (slot == nullptr) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        // The host's variable now refers to the URB resolved at submission, and completing the
        // request carries its status and data back to the host.
        umockdev_ioctl_data_set_ptr(slot, 0, ready->urb);
        g_object_unref(slot);
        // Our reference is dropped through `ready`, so this must come before erase() invalidates
        // it.
        g_object_unref(ready->urb);
        pending.erase(ready);
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    void discard(UMockdevIoctlClient* client) {
        // The argument is the URB's address itself.
        gulong address = 0;
        const UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        // The size is bounded by what the host passed; bytes not copied stay zero.
        std::memcpy(&address, arg->data, std::min<std::size_t>(sizeof address, arg->data_len));
        for (PendingUrb& p : pending) {
            // client_addr is the URB's address in the host's memory. A second discard of the same
            // URB finds no match and gets EINVAL.
            if (p.urb->client_addr == address && !p.discarded) {
                // The URB is only marked here. It leaves the queue when the host reaps it.
                p.discarded = true;
                umockdev_ioctl_client_complete(client, 0, 0);
                return;
            }
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);
    }
};

// Claims the testbed but shows the host nothing until plug(). The node's name is fixed here, so
// emulators plugged at the same time need different pairs of bus and address.
UsbEmulator::UsbEmulator(UsbIdentity identity) : impl_(std::make_unique<Impl>()) {
    impl_->id = std::move(identity);
    impl_->devnode = devnodeOf(impl_->id.bus, impl_->id.address);
    impl_->testbed = acquireTestbed();
}

// The testbed is released last, because unplugging and detaching both still use it and the last
// release destroys it.
UsbEmulator::~UsbEmulator() {
    if (plugged())
        unplug();
    impl_->detachIoctl();
    releaseTestbed();
}

const UsbIdentity& UsbEmulator::identity() const {
    return impl_->id;
}

void UsbEmulator::plug() {
    Impl& d = *impl_;
    // After an unplug the old handler is still attached for late reaping; it has to go before a
    // new one takes over the node.
    d.detachIoctl();
    {
        const std::lock_guard lock(d.mutex);
        // Set before the device is announced, or a host that reacts quickly could get ENODEV for
        // its first transfer.
        d.plugged = true;
    }
    d.ioctl = umockdev_ioctl_base_new();
    g_signal_connect(d.ioctl, "handle-ioctl", G_CALLBACK(&Impl::onIoctl), &d);
    GError* error = nullptr;
    check(umockdev_testbed_attach_ioctl(d.testbed, d.devnode.c_str(), d.ioctl, &error), error,
          "attach_ioctl");
    // The socket is there only once the handler is attached, so its mode cannot be changed
    // earlier.
    openToEveryone(rootDir(d.testbed) + "/ioctl" + d.devnode, 0666);

    d.syspath = placeDevice(d.testbed, d.id.bus, d.id.portPath);
    const std::string description =
        sysfsDevice(d.syspath, d.devnode, d.id.bus, d.id.address, descriptors(d.id));
    check(umockdev_testbed_add_from_string(d.testbed, description.c_str(), &error), error,
          "add_from_string");
    // As a udev rule for the device would have it, until denyAccess().
    openToEveryone(rootDir(d.testbed) + d.devnode, 0666);
    // Announced last, when the handler, the hubs, the node and its mode are all in place for a
    // host that opens it at once.
    umockdev_testbed_uevent(d.testbed, d.syspath.c_str(), "add");
}

void UsbEmulator::unplug() {
    Impl& d = *impl_;
    {
        // The flag and the queue change under one lock, so no URB can slip in between and miss the
        // disconnect.
        const std::lock_guard lock(d.mutex);
        d.plugged = false;
        // What a real disconnect does to transfers in flight. The handler
        // stays attached so the host can still reap them.
        for (PendingUrb& p : d.pending) {
            // Unanswered and delayed URBs alike become due now. One that was already discarded
            // still ends with -ENOENT, since reap() checks that flag first.
            p.waitsForDiscard = false;
            p.readyAt = SteadyClock::now();
            p.status = -ESHUTDOWN;
            p.actualLength = 0;
        }
    }
    // The event goes out while the device's sysfs entry still exists; the entry is removed
    // afterwards.
    umockdev_testbed_uevent(d.testbed, d.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(d.testbed, d.syspath.c_str());
}

bool UsbEmulator::plugged() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->plugged;
}

// Applies from the next submission on; URBs already queued keep the result they were given.
void UsbEmulator::setHandler(ControlHandler handler) {
    const std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

void UsbEmulator::ignoreStringRequests(bool ignore) {
    const std::lock_guard lock(impl_->mutex);
    impl_->ignoreStrings = ignore;
}

// Changes the node that plug() creates and opens to everyone, so it must be called again after
// each plug(). The mode does not hold back root.
void UsbEmulator::denyAccess() {
    const std::string node = rootDir(impl_->testbed) + impl_->devnode;
    if (::chmod(node.c_str(), 0) != 0)
        throw std::runtime_error("UsbEmulator: cannot change the mode of " + node);
}

// Returns a copy, because umockdev's thread may add to the log as soon as the lock is released.
std::vector<SeenTransfer> UsbEmulator::transfers() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

void UsbEmulator::clearTransfers() {
    const std::lock_guard lock(impl_->mutex);
    impl_->seen.clear();
}

// Runs `probe` in a child process as nobody and returns its text; anything else it changes in
// memory is lost with the child. A caller that is not root gets the probe run in its own process
// instead.
std::string runWithoutRoot(const std::function<std::string()>& probe) {
    if (::geteuid() != 0)
        return probe();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("runWithoutRoot: no pipe");
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("runWithoutRoot: no child process");
    if (child == 0) {
        ::close(pipeEnds[0]);
        constexpr uid_t Nobody = 65534;
        // The groups must go first, since after setuid() the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        // The child leaves through _exit(), so the exit handlers it inherited do not run. Code 3
        // means that the text was not written in full.
        const std::string text = probe();
        const bool sent =
            ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipeEnds[1]);
    // Reads to the end before waiting: a text larger than the pipe's buffer would otherwise block
    // the child in write() and the parent in waitpid(). The end is seen only because the parent
    // closed its own write end.
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was killed or left with a nonzero code counts as failed, even if some text came
    // through.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("runWithoutRoot: the probe did not finish");
    return text;
}

// The handler keeps a reference, so `device` must outlive its use. Its read() and write() are
// called on umockdev's thread.
ControlHandler UsbEmulator::answerWith(ridodi::SimulatedDevice& device) {
    return [&device](const ControlSetup& setup, std::span<const std::uint8_t> out) {
        // Bits 5 and 6 hold the request's type: 0xC0 gives 0x40 and passes, while 0x80, a standard
        // request, gives 0 and stalls.
        if ((setup.requestType & 0x60) != 0x40) // vendor requests only
            return ControlReply::stall();
        ControlReply reply;
        ridodi::Status status;
        if (setup.isIn()) {
            // The device is offered room for the full length asked for, and the reply is then cut
            // to what it delivered: 64 asked and 5 received leave 5 bytes.
            reply.in.resize(setup.length);
            std::uint32_t received = 0;
            status = device.read(setup.request, setup.value, setup.index, reply.in, received);
            reply.in.resize(received);
        } else {
            status = device.write(setup.request, setup.value, setup.index, out);
        }
        // A failure reaches the host only as a stall; the status value itself is not passed on.
        return status == ridodi::status::Success ? reply : ControlReply::stall();
    };
}

} // namespace ridodi_test
