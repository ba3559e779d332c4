/*
 * Turns the calls of a Python Device object into device requests and registers the class with
 * pybind11. A call first converts its Python values, with the GIL held, so a refused value raises
 * before anything is sent; perform() then runs the finished calls with the GIL released and the
 * mutex held, and raises once the GIL is back. library_ is the shared state: perform() uses it
 * under the mutex, and close() empties it, which is what marks a Device closed. The fork
 * generation is compared before the mutex is touched, since a forked child may inherit it locked.
 */
#include "Device.h"

#include "Errors.h"
#include "FastRead.h"
#include "GilReleased.h"
#include "device/LibraryMessages.h"
#include "device/Requests.h"
#include "ridodi.h"
#include "text/HexText.h"

#include <pybind11/stl.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace rampgen_python {

namespace {

constexpr device::Fit Fit = device::Fit::Checked;

// An int goes over as its decimal text.
std::string TargetText(const Device::Target& target) {
    // An int and a str end as the same kind of text, so 0 and "0" reach the request layer alike,
    // and which targets exist is decided there.
    if (const auto* number = std::get_if<Integer>(&target))
        return DecimalText(*number);
    return Utf8(std::get<Text>(target));
}

// An int given (a null handle when absent, taking `absent`) as the 32-bit
// number a typed one converts to; none when it is wider.
std::optional<std::int32_t> SmallInt(py::handle number, std::int32_t absent) {
    if (!number)
        return absent;
    int overflow = 0;
    // The function returns -1 both for the number -1 and for an error, so a -1 counts as a failure
    // only when a Python error is also pending.
    const long long n = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || (n == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return std::nullopt;
    }
    // A number can fit a long long and still be too wide here: 2147483648 is one above the limit
    // and gives none, not a wrapped negative value.
    if (n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// An absent number stays absent, so the request layer picks its default. The handle must already
// be a Python int, because reinterpret_borrow checks nothing; read()'s caller has passed it
// through PyNumber_Index.
device::Typed TypedText(py::handle number) {
    if (!number)
        return std::nullopt;
    return DecimalText(py::reinterpret_borrow<py::int_>(number));
}

// A str is a byte list as the window types it ("01 02", "1,2"); anything
// with the buffer protocol (bytes, bytearray, memoryview) is the bytes themselves.
std::string ByteListText(const Device::Data& data) {
    if (const auto* typed = std::get_if<Text>(&data))
        return Utf8(*typed);
    const py::buffer& buffer = std::get<py::buffer>(data);
    Py_buffer view;
    // PyBUF_SIMPLE asks for one contiguous run of bytes. An object that cannot give one, such as a
    // memoryview with a step, sets a Python error, which is passed on as it is.
    if (PyObject_GetBuffer(buffer.ptr(), &view, PyBUF_SIMPLE) != 0)
        throw py::error_already_set();
    const auto* first = static_cast<const std::uint8_t*>(view.buf);
    // The bytes are copied before the release, as the view's pointer is valid only until then. An
    // empty buffer gives an empty list.
    text::Bytes bytes(first, first + view.len);
    PyBuffer_Release(&view);
    // Written out as hex text, raw bytes take the same way through the request layer as a typed
    // byte list.
    return text::BytesToHexText(bytes);
}

// Counts the forks this process is the child of; a Device opened in an
// earlier generation is not this process's to use.
std::atomic<unsigned> forkGeneration{0};

// Runs in the new child, as the third handler given to pthread_atfork; the parent's count stays as
// it was.
void CountFork() {
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// The first call registers the handler, and the Device constructor makes that call before it opens
// anything, so no fork after an opening goes uncounted. A Device opened at generation 0 is foreign
// to a child, which counts 1; one opened in that child records 1 and is usable there.
unsigned ForkGeneration() {
    static const int registered = pthread_atfork(nullptr, nullptr, &CountFork);
    (void)registered;
    return forkGeneration.load(std::memory_order_relaxed);
}

} // namespace

// The zeroes stand for a Device without a constructor run; a real construction follows and sets
// constructed_ to true through its initialiser.
void* Device::operator new(std::size_t size) {
    void* memory = ::operator new(size);
    std::memset(memory, 0, size);
    return memory;
}

void Device::operator delete(void* memory) {
    ::operator delete(memory);
}

Device::~Device() {
    // release() drops the pointer without running the library object's destructor, so the child
    // does not close what the parent still uses. After close() the pointer is null and this does
    // nothing.
    if (forkGeneration_ != ForkGeneration())
        (void)library_.release();
}

void Device::checkUsable() const {
    // This test comes first: zeroed memory holds generation 0, which equals the count in a process
    // that is no fork's child, so the fork test alone would let an unconstructed Device through to
    // its mutex.
    checkConstructed();
    if (forkGeneration_ != ForkGeneration())
        throw std::runtime_error("this rampgen.Device was opened before the process forked; "
                                 "open the device again in this process");
}

void Device::checkConstructed() const {
    if (!constructed_)
        throw py::type_error("this rampgen.Device was never initialised: Device.__init__() was "
                             "not called");
}

// Works after close() and in a forked child too: setting_ is fixed by the constructor, so neither
// the mutex nor the library is needed.
const std::string& Device::setting() const {
    checkConstructed();
    return setting_;
}

Device::Device(const std::optional<Text>& setting)
    : forkGeneration_(ForkGeneration()), setting_(setting ? Utf8(*setting) : "") {
    device::Status status = 0;
    std::vector<std::string> messages;
    // The messages are taken in the same step as the opening, before another call on this thread
    // can add its own. Leaving the lambda brings the GIL back, which the logging and raising below
    // need.
    library_ = Converted([&] {
        // Listing the devices a setting may name can wait for a device that hangs.
        const GilReleased release;
        auto opened = device::RidodiLibrary::Open(setting_, status);
        messages = device::LibraryMessages::Instance().Take();
        return opened;
    });
    LogLibraryMessages(messages);
    // A setting the library refuses is the caller's mistake and becomes a ValueError with the
    // library's reason; other failures to open become a DeviceError.
    if (!library_ && status == RIDODI_STATUS_INVALID_PARAMETER)
        throw py::value_error(messages.empty() ? "'" + setting_ + "' is no device setting"
                                               : device::JoinedMessages(messages));
    if (!library_)
        RaiseDeviceError(status, messages);
}

device::BatchOutcome Device::perform(const device::DeviceCalls& calls) {
    checkUsable();
    device::BatchOutcome outcome;
    bool open = true;
    {
        // The GIL goes first and the mutex is taken without it, so a thread
        // waiting for the device never holds up the interpreter.
        const GilReleased release;
        // Declared after `release`, so it is destroyed first: the mutex is free before this thread
        // waits for the GIL, and the next caller need not wait for the interpreter as well. The
        // whole batch runs under this one lock, so no other thread's call falls between its
        // requests.
        const std::lock_guard lock(mutex_);
        if (library_)
            outcome = device::RunCalls(*library_, calls);
        else
            open = false;
    }
    // The closed state is found under the mutex but raised here, where the GIL is held again.
    if (!open)
        throw py::value_error("the device '" + setting_ + "' is closed");
    // Logged before the status is looked at, so messages from a successful call are not lost, and
    // a failing call both logs and raises them.
    LogLibraryMessages(outcome.messages);
    if (outcome.status != 0)
        RaiseDeviceError(outcome.status, outcome.messages);
    return outcome;
}

bool Device::closed() {
    checkConstructed();
    // The child answers from its own copy of the pointer without the mutex: a Device open at the
    // fork reads as open until close() is called here.
    if (forkGeneration_ != ForkGeneration())
        return !library_;
    const GilReleased release;
    const std::lock_guard lock(mutex_);
    return !library_;
}

void Device::tick(const Integer& hz) {
    const device::Tick tick =
        Converted([&] { return device::TickOf(DecimalText(hz), device::Fit::Checked); });
    perform({device::WriteCall{device::TickRequest(tick)}});
}

void Device::ramp(const Integer& dac, const Integer& bias, const Integer& amplitude,
                  const Integer& up, const Integer& hold, const Integer& down, bool loadOnly) {
    const device::VendorRequest request = Converted([&] {
        device::Ramp ramp;
        // Six texts of one type are matched by position, so a swapped pair would compile and send,
        // say, the hold time as the ramp-up.
        device::ConvertRamp({DecimalText(dac), DecimalText(bias), DecimalText(amplitude),
                             DecimalText(up), DecimalText(hold), DecimalText(down)},
                            Fit, ramp);
        return device::RampRequestOf(ramp, !loadOnly);
    });
    perform({device::WriteCall{request}});
}

void Device::start(const Target& target) {
    perform(device::Writes(Converted([&] { return device::StartRequests(TargetText(target)); })));
}

// "all" becomes several writes in one batch, so they share a single hold of the mutex.
void Device::stop(const Target& target) {
    perform(device::Writes(Converted([&] { return device::StopRequests(TargetText(target)); })));
}

py::bytes Device::read(py::handle index, py::handle length, py::handle value) {
    const device::VendorRequest request = Converted([&] {
        const auto i = SmallInt(index, 0);
        const auto l = SmallInt(length, device::DefaultReadLength);
        const auto v = SmallInt(value, 0);
        // The usual case passes plain numbers and makes no text. Fitting 32 bits only chooses this
        // path: 65536 takes it too, and its field's range is still the request layer's to check.
        if (i && l && v)
            return device::ReadRequestFrom(device::ReadNumbers{device::RampRequest, *v, *i, *l},
                                           Fit);
        // A number no field holds: its decimal text is refused as a typed one would be.
        return device::ReadRequest(
            {std::nullopt, TypedText(value), TypedText(index), TypedText(length)}, Fit);
    });
    const device::BatchOutcome outcome = perform({device::ReadCall{request}});
    const auto& bytes = outcome.received;
    // The size is that of the bytes received, so a short answer gives a shorter result than the
    // length asked for.
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Device::write(const Integer& value, const Integer& index, const Data& data) {
    const std::string byteList = ByteListText(data);
    perform({device::WriteCall{Converted([&] {
        return device::WriteRequest(
            {byteList, std::nullopt, DecimalText(value), DecimalText(index)}, Fit);
    })}});
}

void Device::boardRange(const Integer& code) {
    const std::uint32_t range =
        Converted([&] { return device::RangeCodeOf(DecimalText(code), Fit); });
    perform({device::BoardRangeCall{range}});
}

void Device::close() {
    // Not checkUsable(), which would raise in a forked child, where close() has to work.
    checkConstructed();
    if (forkGeneration_ != ForkGeneration()) {
        // A child of a fork has one thread and the parent's handle: it lets
        // go of it without the mutex, which may have been copied locked.
        (void)library_.release();
        return;
    }
    std::unique_ptr<device::RidodiLibrary> closing;
    const GilReleased release;
    {
        // A call running on another thread ends first: the library's handle
        // may not close under it.
        const std::lock_guard lock(mutex_);
        // The move leaves library_ null, so a call that was waiting for the mutex finds the device
        // closed, and a second close() moves out nothing.
        closing = std::move(library_);
    }
    // Closing happens outside the mutex but still without the GIL. Left to its destructor,
    // `closing` would go after `release`, having been declared before it, and the library would
    // close with the GIL held.
    closing.reset();
}

void AddDevice(py::module_& module) {
    using namespace pybind11::literals;
    // The class text, the method text and the keyword defaults below read this one record, so they
    // cannot disagree.
    const protocol::RampFields ramp = protocol::DefaultRamp;
    const std::string doc =
        std::string(R"(One ramp generator, opened by its device setting.

The setting is one of
    )") +
        RIDODI_DEVICE_SETTING_FORMS + R"(
as in RIDODI_DEVICE: the simulated ramp generator; the USB device with these
ids, the one with this serial number, the one in this socket; a simulated
ramp generator whose state every process of the user shares. Device() is the
process's default device (RIDODI_DEVICE). A USB device that is not plugged
in opens all the same: its calls raise DeviceError 1167 until it is, and it
is found again after an unplug.

Numbers are Python ints and are checked against their fields: one out of
range raises ValueError naming the field, and nothing is sent. A status
other than 0 from the device raises DeviceError.

Use it as a context manager, or call close():

    with rampgen.Device("sim") as dev:
        dev.tick()" +
        std::to_string(protocol::DefaultTickHz) + R"()
        dev.ramp(dac=0, bias=)" +
        std::to_string(ramp.bias) + ", amplitude=" + std::to_string(ramp.amplitude) +
        ", up=" + std::to_string(ramp.rampUp) + ", hold=" + std::to_string(ramp.hold) +
        ", down=" + std::to_string(ramp.rampDown) + R"()
        print(dev.read(length=16).hex(" "))

The GIL is let go while the device works, and calls from several threads
on one Device are made one at a time.)";
    // The lower limit comes out as 62 Hz: 4000000 // 62 is 64516, which fits the 16-bit divisor,
    // while 61 would need 65573.
    const std::string tickDoc = "Sets the global tick rate in Hz (\"Init Global Tick\").\n\n"
                                "The device divides its " +
                                std::to_string(protocol::TickClockHz / 1'000'000) +
                                " MHz clock by " + std::to_string(protocol::TickClockHz) +
                                " // hz; waveform() tells the\n"
                                "rate that gives. Raises ValueError for a rate outside " +
                                std::to_string(protocol::MinTickHz) + " to " +
                                std::to_string(protocol::MaxTickHz) + " Hz.";
    const std::string rampDoc =
        "Sends a ramp to a DAC and outputs it now (\"Output ramp now\"), or with\n"
        "load_only=True only stores it (\"Load Ramp Data Only\").\n\n"
        "bias and amplitude are DAC levels; up and hold are ticks (0 to " +
        std::to_string(std::numeric_limits<decltype(ramp.hold)>::max()) +
        "),\ndown is ticks (0 to " +
        std::to_string(std::numeric_limits<decltype(ramp.rampDown)>::max()) +
        "). The defaults are the window's.";
    // pybind11 copies the doc texts, so these local strings may end with this function.
    py::class_<Device> cls(module, "Device", doc.c_str());
    cls.def(py::init<const std::optional<Text>&>(), "setting"_a = py::none(),
            "Opens the device `setting` names (None: the process's default device).\n\n"
            "Raises ValueError, with the library's reason, for a malformed setting, and\n"
            "for a setting that names several attached devices (usb:VVVV:PPPP with two\n"
            "such devices plugged in): the message lists a setting for each.")
        .def_property_readonly("setting", &Device::setting,
                               "The device setting it was opened with (\"\" for the default).")
        .def_property_readonly("closed", &Device::closed, "True once close() was called.")
        .def("tick", &Device::tick, "hz"_a, tickDoc.c_str())
        .def("ramp", &Device::ramp, py::kw_only(), "dac"_a = 0, "bias"_a = ramp.bias,
             "amplitude"_a = ramp.amplitude, "up"_a = ramp.rampUp, "hold"_a = ramp.hold,
             "down"_a = ramp.rampDown, py::arg("load_only").noconvert() = false, rampDoc.c_str())
        .def("start", &Device::start, "dac"_a,
             "Starts a DAC: 0, 1, 2, or \"all\" (one start-all request).")
        .def("stop", &Device::stop, "dac"_a,
             "Stops a DAC: 0, 1, 2, or \"all\" (three stops, each sent even when one "
             "fails;\nthe first failure is raised).")
        .def("write", &Device::write, py::kw_only(), "value"_a = 0, "index"_a = 0,
             "data"_a = py::bytes(),
             "Sends a raw request 0xC6 with `value`, `index` and `data`: bytes, bytearray,\n"
             "memoryview, or a str in the window's byte-list syntax (\"01 02\", \"1,2\").\n"
             "Raises ValueError for a byte list that does not convert.")
        .def("board_range", &Device::boardRange, "code"_a,
             "Sets the board's DAC output range code (0 to 2147483647).")
        .def("close", &Device::close,
             "Closes the device; later calls raise ValueError. Waits for a call that\n"
             "another thread is making. Closing twice does nothing.")
        .def(
            "__enter__", [](py::object self) { return self; }, "Returns the device itself.")
        .def(
            "__exit__",
            [](Device& self, const py::object&, const py::object&, const py::object&) {
                // Returns nothing, which Python sees as None, so an exception raised inside the
                // with block goes on after the device is closed.
                self.close();
            },
            "exc_type"_a, "exc"_a, "traceback"_a, "Closes the device.")
        .def("__repr__", [](Device& self) {
            // closed() takes the mutex, so printing a Device waits for a call that another thread
            // is making on it.
            return "<rampgen.Device " + py::repr(py::str(self.setting())).cast<std::string>() +
                   (self.closed() ? " closed>" : ">");
        });
    // Comes after the class definition, because it looks up the registered type and attaches
    // read() to it directly, outside pybind11's own call dispatch.
    AddFastRead(cls);
}

} // namespace rampgen_python
