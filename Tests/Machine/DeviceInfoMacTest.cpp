// The macOS form's device query over the stand-ins of the process information and the I/O registry: what it
// names, what it logs, and that it gives back every object the registry and CoreFoundation hand it.
#include <gtest/gtest.h>

#include <array>

#include "EffectLog.h"
#include "MacStandIn.h"
#include "MachineInfo.h"
#include "OpenCLDeviceName.h"

namespace {

using Lines = std::vector<std::string>;

class MacDeviceInfo : public ::testing::Test {
protected:
    // Each test starts from macOS 14.2.1 with no accelerators unless it overrides them. The
    // machine description is reset first so that earlier changes do not leak in.
    void SetUp() override {
        qvMacDescribeThisMachine();
        qvMacSetOperatingSystemVersion(14, 2, 1);
        qvMacClearAccelerators();
    }
    void TearDown() override {
        EXPECT_EQ(qvMacCFObjectsAlive(), 0);
        EXPECT_EQ(qvMacIOObjectsAlive(), 0);
        EXPECT_EQ(qvMacIOReleaseMisuses(), 0);
        qvMacDescribeThisMachine();
    }

    // Adds one accelerator, sets its properties in the order given, and returns its index for the
    // fault-injection calls.
    static int accelerator(std::vector<std::pair<const char*, const char*>> properties) {
        const int index = qvMacAddAccelerator();
        for (const auto& [key, value] : properties) qvMacSetAcceleratorProperty(index, key, value);
        return index;
    }

    EffectLog log;
    Machine::SystemInfo system;
};

TEST_F(MacDeviceInfo, BeforeMontereyTheDeviceIsUnknown) {
    // Any version below 12 is reported as "< 12.0", and the device stays "Unknown" even with an
    // accelerator present.
    qvMacSetOperatingSystemVersion(11, 7, 10);
    accelerator({{"model", "Apple M1"}});
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.osVersion.get(), "< 12.0");
    EXPECT_EQ(system.deviceName.get(), "Unknown");
    EXPECT_EQ(log.lines(), (Lines{"KWT :: Current macOS version: 11.7.10", "KWT :: GPU: Unknown, OS: < 12.0"}));
}

TEST_F(MacDeviceInfo, TheLastAcceleratorNamesTheDevice) {
    qvMacSetOperatingSystemVersion(12, 0, 0);
    accelerator({{"IOClass", "AGXAcceleratorG13X"}, {"model", "Apple M1"}});
    // Both accelerators are read and the later one overwrites the name, so the second model wins.
    accelerator({{"IOClass", "AGXAcceleratorG14X"}, {"model", "Apple M2 Max"}});
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.osVersion.get(), "12.0.0");
    EXPECT_EQ(system.deviceName.get(), "Apple M2 Max");
    EXPECT_EQ(log.lines(), (Lines{"KWT :: Current macOS version: 12.0.0", "KWT :: GPU: Apple M2 Max, OS: 12.0.0"}));
}

TEST_F(MacDeviceInfo, AnAcceleratorWithoutModelIsIntelAndItsPropertiesAreLogged) {
    // With no "model" property the name falls back to "Intel", and the whole property dictionary
    // is logged after the error. The value containing a space appears quoted in that log line.
    accelerator({{"IOClass", "IntelAccelerator"}, {"IOGLBundleName", "AppleIntelKBLGraphicsGLDriver"},
                 {"PerformanceStatistics", "in use"}});
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.deviceName.get(), "Intel");
    EXPECT_EQ(log.lines(),
              (Lines{"KWT :: Current macOS version: 14.2.1",
                     "KWT :: ERROR [MachineInfo.h:N:GetDeviceInfo] :: Failed to retrieve device name",
                     "KWT :: Properties Dict: { IOClass = IntelAccelerator; IOGLBundleName = "
                     "AppleIntelKBLGraphicsGLDriver; PerformanceStatistics = \"in use\"; }",
                     "KWT :: GPU: Intel, OS: 14.2.1"}));
}

TEST_F(MacDeviceInfo, AnAcceleratorWithoutPropertiesIsIntel) {
    // Withholding the dictionary entirely gives a second error line in place of the dictionary
    // dump, with the same "Intel" fallback.
    qvMacWithholdAcceleratorProperties(accelerator({}));
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.deviceName.get(), "Intel");
    EXPECT_EQ(log.lines(), (Lines{"KWT :: Current macOS version: 14.2.1",
                                  "KWT :: ERROR [MachineInfo.h:N:GetDeviceInfo] :: Failed to retrieve device name",
                                  "KWT :: ERROR [MachineInfo.h:N:GetDeviceInfo] :: There's no properties :(",
                                  "KWT :: GPU: Intel, OS: 14.2.1"}));
}

TEST_F(MacDeviceInfo, AFailedPropertiesReadEndsTheQueryWithoutItsLastLine) {
    accelerator({{"model", "Apple M1"}});
    // The second accelerator's properties read fails, so the query stops there. The name from the
    // first accelerator stays, the third is never read, and no final GPU line is logged.
    qvMacFailAcceleratorProperties(accelerator({{"model", "Apple M2"}}), kIOReturnNotPrivileged);
    accelerator({{"model", "Apple M3"}});
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.osVersion.get(), "14.2.1");
    EXPECT_EQ(system.deviceName.get(), "Apple M1");
    EXPECT_EQ(log.lines(),
              (Lines{"KWT :: Current macOS version: 14.2.1",
                     "KWT :: ERROR [MachineInfo.h:N:GetDeviceInfo] :: Failed to retrieve accelerator properties: "
                     "-536870207"}));
}

TEST_F(MacDeviceInfo, AFailedServiceSearchKeepsTheEarlierName) {
    accelerator({{"model", "Apple M1"}});
    // A failed search logs its status but leaves the name set before the call, and the summary
    // line is still written.
    qvMacFailAcceleratorSearch(kIOReturnNoMemory);
    system.deviceName.set("Apple M2");
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.deviceName.get(), "Apple M2");
    EXPECT_EQ(log.lines(),
              (Lines{"KWT :: Current macOS version: 14.2.1",
                     "KWT :: ERROR [MachineInfo.h:N:GetDeviceInfo] :: Failed to retrieve accelerator services: "
                     "-536870211",
                     "KWT :: GPU: Apple M2, OS: 14.2.1"}));
}

TEST_F(MacDeviceInfo, WithoutAcceleratorsTheNameStaysEmpty) {
    // With nothing to read, the name stays empty and the summary line shows an empty GPU field.
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.deviceName.get(), "");
    EXPECT_EQ(log.lines(), (Lines{"KWT :: Current macOS version: 14.2.1", "KWT :: GPU: , OS: 14.2.1"}));
}

// By default the stand-in is a supported macOS with this machine's GPU: the query names the device.
TEST_F(MacDeviceInfo, ByDefaultTheStandInIsASupportedMacOSWithThisMachinesGPU) {
    qvMacDescribeThisMachine();
    const NSOperatingSystemVersion version = NSProcessInfo::processInfo()->operatingSystemVersion();
    EXPECT_EQ((std::array<long, 3>{version.majorVersion, version.minorVersion, version.patchVersion}),
              (std::array<long, 3>{14, 7, 1}));

    Machine::GetDeviceInfo(&system);
    // The registry name the query reports must equal the OpenCL device name on this machine.
    const std::string device = openCLDeviceName();
    EXPECT_FALSE(device.empty()) << "this machine offers an OpenCL device (PoCL)";
    EXPECT_EQ(system.deviceName.get(), device);
    EXPECT_EQ(log.lines(), (Lines{"KWT :: Current macOS version: 14.7.1", "KWT :: GPU: " + device + ", OS: 14.7.1"}));
}

}  // namespace
