// What this machine is: the stand-ins of missing platforms describe it by default, so that a host running the
// effect here sees this machine's own system version and compute device.
#pragma once

#include <string>

namespace thismachine {

struct ReleaseNumbers {
    long major = 0;
    long minor = 0;
    long patch = 0;
};

// The running system's release, read from uname: "6.18.44-fc-v1607" gives 6, 18, 44.
ReleaseNumbers systemRelease();

// The first device of the first OpenCL platform that has one (PoCL here), asked once per process.
struct ComputeDevice {
    bool found = false;
    std::string name;           // the device's name, e.g. "pthread-haswell-AMD EPYC"
    std::string platform;       // the platform's name
    std::string driverVersion;  // the device's driver version
};
const ComputeDevice& openCLDevice();

}  // namespace thismachine
