// Reads two facts about the running machine: the kernel release from uname and the first OpenCL
// device found. findOpenCLDevice walks the platforms in order and stops at the first one whose
// device query succeeds, and fills the names through the two text helpers. openCLDevice keeps that
// result in a function-local static, so the OpenCL query runs once per process and every later
// call returns the same record.
#define CL_TARGET_OPENCL_VERSION 120
#include "ThisMachine.h"

#include <CL/cl.h>
#include <cstdio>
#include <sys/utsname.h>
#include <vector>

namespace thismachine {
namespace {

std::string deviceText(cl_device_id device, cl_device_info what) {
    size_t size = 0;
    // Two-step query: first the size in bytes with the terminator, then the text. A failure or a
    // zero size yields an empty string, never an error.
    if (clGetDeviceInfo(device, what, 0, nullptr, &size) != CL_SUCCESS || size == 0) return "";
    std::vector<char> text(size);
    if (clGetDeviceInfo(device, what, size, text.data(), nullptr) != CL_SUCCESS) return "";
    return std::string(text.data());
}

std::string platformText(cl_platform_id platform, cl_platform_info what) {
    size_t size = 0;
    if (clGetPlatformInfo(platform, what, 0, nullptr, &size) != CL_SUCCESS || size == 0) return "";
    std::vector<char> text(size);
    if (clGetPlatformInfo(platform, what, size, text.data(), nullptr) != CL_SUCCESS) return "";
    return std::string(text.data());
}

ComputeDevice findOpenCLDevice() {
    ComputeDevice found;
    cl_uint count = 0;
    // With no platforms, or a failed count, the record keeps found false and empty texts.
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return found;
    std::vector<cl_platform_id> platforms(count);
    if (clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS) return found;
    for (cl_platform_id platform : platforms) {
        cl_device_id device = nullptr;
        // Asks for at most one device of any type. A platform with none is skipped, so the first
        // platform that holds a device wins.
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS || !device) continue;
        found.found = true;
        found.name = deviceText(device, CL_DEVICE_NAME);
        found.platform = platformText(platform, CL_PLATFORM_NAME);
        found.driverVersion = deviceText(device, CL_DRIVER_VERSION);
        break;
    }
    return found;
}

}  // namespace

ReleaseNumbers systemRelease() {
    ReleaseNumbers numbers;
    utsname system{};
    // If uname fails or the release has fewer numbers, the parts not parsed stay 0: "6.18" gives
    // 6, 18, 0.
    if (uname(&system) == 0) std::sscanf(system.release, "%ld.%ld.%ld", &numbers.major, &numbers.minor, &numbers.patch);
    return numbers;
}

const ComputeDevice& openCLDevice() {
    static const ComputeDevice device = findOpenCLDevice();
    return device;
}

}  // namespace thismachine
