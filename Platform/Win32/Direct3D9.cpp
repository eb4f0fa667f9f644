// Direct3D 9: one adapter, described by the texts a test sets or by this machine's OpenCL device.
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "ThisMachine.h"
#include "Win32StandIn.h"
#include "Win32StandInDefaults.h"

namespace {

struct Adapter {
    std::string driver, description, deviceName;
};

std::mutex mutex;
std::optional<Adapter> configured;  // none: this machine's adapter
bool creationFails = false;
// Any value other than D3D_OK is returned by GetAdapterIdentifier before its arguments are
// checked.
HRESULT identifierResult = D3D_OK;
// Counts Direct3D9 objects created and not yet destroyed, as read by qvWin32Direct3DObjectsAlive.
std::atomic<long> objectsAlive{0};

// This machine's adapter: its OpenCL device, named as a display adapter would be.
std::optional<Adapter> thisMachinesAdapter() {
    const thismachine::ComputeDevice& device = thismachine::openCLDevice();
    if (!device.found) return std::nullopt;
    // The driver text joins the platform name and the driver version with a space, and the device
    // name stays empty.
    return Adapter{device.platform + " " + device.driverVersion, device.name, ""};
}

void copyText(char* field, size_t size, const std::string& text) {
    // Copies at most size - 1 characters and always terminates, so a longer text is cut short.
    std::strncpy(field, text.c_str(), size - 1);
    field[size - 1] = '\0';
}

class Direct3D9 final : public IDirect3D9 {
public:
    Direct3D9() { ++objectsAlive; }

    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        // An object starts with one reference. The Release that brings the count to 0 deletes it,
        // and the returned 0 must be the caller's last use.
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    // There is one adapter when one is configured or an OpenCL device is found, otherwise none.
    UINT GetAdapterCount() override { return adapter() ? 1 : 0; }

    HRESULT GetAdapterIdentifier(UINT index, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (identifierResult != D3D_OK) return identifierResult;
        }
        const std::optional<Adapter> found = adapter();
        // Only the default adapter exists. Any flag bit other than the WHQL one is rejected.
        if (!identifier || index != D3DADAPTER_DEFAULT || !found || (flags & ~D3DENUM_WHQL_LEVEL)) {
            return D3DERR_INVALIDCALL;
        }
        // The whole record is zeroed, so fields not set here read as 0.
        std::memset(identifier, 0, sizeof(*identifier));
        copyText(identifier->Driver, sizeof(identifier->Driver), found->driver);
        copyText(identifier->Description, sizeof(identifier->Description), found->description);
        copyText(identifier->DeviceName, sizeof(identifier->DeviceName), found->deviceName);
        return D3D_OK;
    }

private:
    ~Direct3D9() { --objectsAlive; }

    static std::optional<Adapter> adapter() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A configured adapter takes precedence. Otherwise this machine's device is asked
            // outside the lock.
            if (configured) return configured;
        }
        return thisMachinesAdapter();
    }

    std::atomic<ULONG> references{1};
};

}  // namespace

namespace qvwin32 {
// Restores the defaults: this machine's adapter, creation succeeding and identifiers returned
// normally.
void describeThisMachinesAdapter() {
    std::lock_guard<std::mutex> lock(mutex);
    configured.reset();
    creationFails = false;
    identifierResult = D3D_OK;
}
}  // namespace qvwin32

extern "C" void qvWin32SetAdapter(LPCSTR driver, LPCSTR description, LPCSTR deviceName) {
    std::lock_guard<std::mutex> lock(mutex);
    // Null texts become empty strings.
    configured = Adapter{driver ? driver : "", description ? description : "", deviceName ? deviceName : ""};
}

extern "C" void qvWin32FailDirect3DCreate9(BOOL fail) {
    std::lock_guard<std::mutex> lock(mutex);
    creationFails = fail != 0;
}

extern "C" void qvWin32FailGetAdapterIdentifier(HRESULT result) {
    std::lock_guard<std::mutex> lock(mutex);
    identifierResult = result;
}

extern "C" long qvWin32Direct3DObjectsAlive(void) { return objectsAlive.load(); }

extern "C" IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (creationFails) return nullptr;
    }
    // A wrong SDK version returns null, the same as a forced creation failure.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new Direct3D9();
}
