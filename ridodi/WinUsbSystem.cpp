// The real Windows calls behind WinUsb.h. SetupAPI and WinUSB are loaded on
// first use, so ridodi.dll itself imports only KERNEL32 and the C runtime,
// and a program that never names a USB device never loads them.
#include "WinUsb.h"

#include <windows.h>

#include <setupapi.h>
#include <winusb.h>

#include <memory>
#include <vector>

namespace ridodi::winusb {

namespace {

// The interface every USB device has, whatever its function's driver:
// {A5DCBF10-6530-11D2-901F-00C04FB951ED}.
constexpr GUID UsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// With -1 for the length, Windows counts the terminating NUL: "abc" gives 4, and pop_back drops
// the extra character. A size of 0 is a failure and 1 an empty text; both return "".
std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The reverse of utf8, with the same counting of the NUL.
std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    out.pop_back();
    return out;
}

// The first of the device's location paths (a REG_MULTI_SZ); "" when none.
std::string locationPaths(decltype(&SetupDiGetDeviceRegistryPropertyW) property, HDEVINFO set,
                          SP_DEVINFO_DATA& info) {
    // The buffer starts zeroed and Windows is told of two characters fewer, 1022 of 1024, so the
    // text ends in a NUL whatever is written. A longer list makes the call fail and gives "". utf8
    // stops at the first NUL, which is what picks the first path.
    std::vector<wchar_t> buffer(1024, L'\0');
    DWORD type = 0;
    if (!property(set, &info, SPDRP_LOCATION_PATHS, &type, reinterpret_cast<BYTE*>(buffer.data()),
                  static_cast<DWORD>((buffer.size() - 2) * sizeof(wchar_t)), nullptr))
        return {};
    return utf8(buffer.data());
}

// The functions taken from setupapi.dll and winusb.dll, once.
struct Calls {
    decltype(&SetupDiGetClassDevsW) getClassDevs = nullptr;
    decltype(&SetupDiEnumDeviceInterfaces) enumInterfaces = nullptr;
    decltype(&SetupDiGetDeviceInterfaceDetailW) interfaceDetail = nullptr;
    decltype(&SetupDiGetDeviceRegistryPropertyW) registryProperty = nullptr;
    decltype(&SetupDiDestroyDeviceInfoList) destroyList = nullptr;
    decltype(&WinUsb_Initialize) initialize = nullptr;
    decltype(&WinUsb_Free) free = nullptr;
    decltype(&WinUsb_SetPipePolicy) setPipePolicy = nullptr;
    decltype(&WinUsb_ControlTransfer) controlTransfer = nullptr;
    // Zero means every pointer above is set. presentDevices and open test it before using one; the
    // other functions need a Device, which open makes only after that test.
    DWORD error = 0; // why they could not all be loaded
};

// Leaves `function` null when the module did not load or lacks the name; calls() checks for that
// afterwards.
template <typename Function> void take(HMODULE module, const char* name, Function& function) {
    // Through void (*)(), the type GCC takes as any function's.
    if (module != nullptr)
        function =
            reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const Calls& calls() {
    // A static's initialiser runs once even when several threads arrive together. A failed load is
    // remembered too and not tried again. The modules are never freed, so the pointers stay valid.
    static const Calls loaded = [] {
        Calls c;
        // From the system folder only: never a DLL planted beside the program.
        const HMODULE setup =
            LoadLibraryExW(L"setupapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const HMODULE usb = LoadLibraryExW(L"winusb.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        take(setup, "SetupDiGetClassDevsW", c.getClassDevs);
        take(setup, "SetupDiEnumDeviceInterfaces", c.enumInterfaces);
        take(setup, "SetupDiGetDeviceInterfaceDetailW", c.interfaceDetail);
        take(setup, "SetupDiGetDeviceRegistryPropertyW", c.registryProperty);
        take(setup, "SetupDiDestroyDeviceInfoList", c.destroyList);
        take(usb, "WinUsb_Initialize", c.initialize);
        take(usb, "WinUsb_Free", c.free);
        take(usb, "WinUsb_SetPipePolicy", c.setPipePolicy);
        take(usb, "WinUsb_ControlTransfer", c.controlTransfer);
        // One missing function makes the whole set unusable; a DLL that did not load ends here as
        // well, with the same code.
        if (!c.getClassDevs || !c.enumInterfaces || !c.interfaceDetail || !c.registryProperty ||
            !c.destroyList || !c.initialize || !c.free || !c.setPipePolicy || !c.controlTransfer)
            c.error = ERROR_PROC_NOT_FOUND;
        return c;
    }();
    return loaded;
}

} // namespace

// Owns both handles, but has no destructor: open and close release them by hand.
struct Device {
    HANDLE file = INVALID_HANDLE_VALUE;
    WINUSB_INTERFACE_HANDLE usb = nullptr;
};

// `error` tells only of a failed load or a failed device set. A single device whose details cannot
// be read is skipped without setting it.
std::vector<Present> presentDevices(std::uint32_t& error) {
    std::vector<Present> devices;
    const Calls& c = calls();
    error = c.error;
    if (error != 0)
        return devices;
    const HDEVINFO set = c.getClassDevs(&UsbDeviceInterface, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return devices;
    }
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof entry;
    for (DWORD i = 0; c.enumInterfaces(set, nullptr, &UsbDeviceInterface, i, &entry); ++i) {
        DWORD size = 0;
        // Called without a buffer, this is expected to fail and only reports the size needed. If
        // it reports none, size stays 0 and the device is skipped below.
        c.interfaceDetail(set, &entry, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) || size > 65536)
            continue;
        std::vector<std::uint8_t> storage(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // SetupAPI wants the size of the fixed structure here, not that of the whole buffer with
        // the path behind it.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        // Besides the path, this fills `info`, which locationPaths needs to name the device.
        if (!c.interfaceDetail(set, &entry, detail, size, nullptr, &info))
            continue;
        devices.push_back({utf8(detail->DevicePath), locationPaths(c.registryProperty, set, info)});
    }
    c.destroyList(set);
    return devices;
}

Device* open(const std::string& path, std::uint32_t& error) {
    error = calls().error;
    if (error != 0)
        return nullptr;
    auto device = std::make_unique<Device>();
    // WinUsb_Initialize requires a file opened with FILE_FLAG_OVERLAPPED.
    device->file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (device->file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    if (!calls().initialize(device->file, &device->usb)) {
        // Read before CloseHandle, which may overwrite the last error.
        error = GetLastError();
        CloseHandle(device->file);
        return nullptr;
    }
    // The caller owns the device from here and gives it back through close.
    return device.release();
}

void close(Device* device) {
    if (device == nullptr)
        return;
    // The WinUSB handle was made on the file handle, so it goes first.
    calls().free(device->usb);
    CloseHandle(device->file);
    delete device;
}

std::uint32_t setTimeout(Device* device, std::uint32_t ms) {
    ULONG value = ms;
    // Pipe 0 is the default control pipe.
    if (!calls().setPipePolicy(device->usb, 0, PIPE_TRANSFER_TIMEOUT, sizeof value, &value))
        return GetLastError();
    return 0;
}

std::uint32_t controlTransfer(Device* device, std::uint8_t requestType, std::uint8_t request,
                              std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                              std::uint16_t length, std::uint32_t& transferred) {
    // Set first, so a failed transfer leaves 0 rather than an earlier count.
    transferred = 0;
    WINUSB_SETUP_PACKET setup{};
    setup.RequestType = requestType;
    setup.Request = request;
    setup.Value = value;
    setup.Index = index;
    setup.Length = length;
    // ULONG and uint32_t are distinct types on Windows, so the count goes through a local.
    ULONG moved = 0;
    // With no OVERLAPPED structure, the call returns only when the transfer is over, even on a
    // file opened for overlapped use.
    if (!calls().controlTransfer(device->usb, setup, data, length, &moved, nullptr))
        return GetLastError();
    transferred = moved;
    return 0;
}

} // namespace ridodi::winusb
