// The Windows form's device query over the stand-ins of Direct3D 9 and the Windows version, and the short GPU
// names it shows.
#include <gtest/gtest.h>

#include <functional>

#include "EffectLog.h"
#include "MachineInfo.h"
#include "OpenCLDeviceName.h"
#include "ReleaseNumbers.h"
#include "Win32StandIn.h"

namespace {

using Lines = std::vector<std::string>;

// Each test starts from version 10.0 build 19045 with one default adapter. Afterwards it checks
// that every Direct3D object made was released, then restores the description of this machine so
// that no setting reaches the next test.
class WindowsDeviceInfo : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that a failure or adapter set by an earlier test is gone before
        // the version and adapter are set.
        qvWin32DescribeThisMachine();
        qvWin32SetVersion(10, 0, 19045);
        qvWin32SetAdapter("nvldumdx.dll", "NVIDIA GeForce RTX 3080 Ti", "\\\\.\\DISPLAY1");
    }
    void TearDown() override {
        EXPECT_EQ(qvWin32Direct3DObjectsAlive(), 0);
        qvWin32DescribeThisMachine();
    }

    // EffectLog points the log into a new temporary folder and empties it, so log.lines() holds
    // only this test's lines.
    EffectLog log;
    Machine::SystemInfo system;
};

TEST_F(WindowsDeviceInfo, NamesTheDefaultAdapterShortAndLogsItsTexts) {
    // The adapter's device name, driver and description are logged in that order, then one summary
    // line. The version keeps major.minor only, so build 19045 is dropped.
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.deviceName.get(), "RTX 3080");
    EXPECT_EQ(system.osVersion.get(), "10.0");
    EXPECT_EQ(log.lines(), (Lines{"KWT :: GPU DeviceName: \\\\.\\DISPLAY1", "KWT :: GPU Driver: nvldumdx.dll",
                                  "KWT :: GPU Description: NVIDIA GeForce RTX 3080 Ti", "KWT :: GPU: RTX 3080, OS: 10.0"}));
}

// Two failure points are covered: no Direct3D object, and a refused adapter identifier. Either one
// must leave deviceName as it was, and only the summary line is logged.
TEST_F(WindowsDeviceInfo, WithoutAnAdapterTheEarlierNameStays) {
    const std::vector<std::function<void()>> failures = {
        [] { qvWin32FailDirect3DCreate9(1); },
        [] { qvWin32FailGetAdapterIdentifier(D3DERR_NOTAVAILABLE); },
    };
    for (const auto& fail : failures) {
        // A new log for each round, so the single expected line is that round's only line.
        EffectLog freshLog;
        qvWin32DescribeThisMachine();
        qvWin32SetVersion(10, 0, 19045);
        fail();
        // The earlier name that a failed query must leave in place and report in the summary.
        system.deviceName.set("GTX 1650");
        Machine::GetDeviceInfo(&system);
        EXPECT_EQ(system.deviceName.get(), "GTX 1650");
        EXPECT_EQ(freshLog.lines(), (Lines{"KWT :: GPU: GTX 1650, OS: 10.0"}));
        EXPECT_EQ(qvWin32Direct3DObjectsAlive(), 0);
    }
}

// An empty description still counts as a found adapter, so it overwrites the earlier name. The
// failures above keep the earlier name instead.
TEST_F(WindowsDeviceInfo, AnEmptyDescriptionGivesAnEmptyName) {
    qvWin32SetAdapter("igdumdim64.dll", "", "\\\\.\\DISPLAY1");
    system.deviceName.set("earlier");
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.deviceName.get(), "");
    EXPECT_EQ(log.lines().back(), "KWT :: GPU: , OS: 10.0");
}

TEST_F(WindowsDeviceInfo, AFailedVersionQueryGivesZeroZero) {
    // When the version query fails, major and minor read as 0, giving "0.0". The device part of
    // the summary is not affected.
    qvWin32FailGetVersion(1);
    Machine::GetDeviceInfo(&system);
    EXPECT_EQ(system.osVersion.get(), "0.0");
    EXPECT_EQ(log.lines().back(), "KWT :: GPU: RTX 3080, OS: 0.0");
}

// By default the query reports the real machine: the version comes from uname's release numbers
// and the description from the first OpenCL device. This test therefore needs an OpenCL device on
// the machine running it.
TEST_F(WindowsDeviceInfo, ByDefaultTheStandInDescribesThisMachine) {
    qvWin32DescribeThisMachine();
    Machine::GetDeviceInfo(&system);
    const std::array<long, 3> running = runningReleaseNumbers();
    EXPECT_EQ(system.osVersion.get(), std::to_string(running[0]) + "." + std::to_string(running[1]));
    const std::string adapter = openCLDeviceName();
    ASSERT_FALSE(adapter.empty()) << "this machine offers an OpenCL device (PoCL)";
    EXPECT_EQ(system.deviceName.get(), Machine::ShortenGPUName(adapter));
    // Index 2 is the description line, after the device name and driver lines.
    EXPECT_EQ(log.lines()[2], "KWT :: GPU Description: " + adapter);
}

// A series word followed by its number keeps just those two, with a space added where they are
// joined, and a trailing suffix word is dropped. Letters joined to the number stay. Descriptions
// the cases leave whole come back unchanged, and an empty one stays empty.
TEST(ShortenGPUName, KeepsTheLastBrandWordWithItsNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"NVIDIA GeForce RTX 3080 Ti", "RTX 3080"},
        {"NVIDIA GeForce GTX 1650 Ti with Max-Q Design", "GTX 1650"},
        {"NVIDIA GeForce 940MX", "GeForce 940MX"},
        {"NVIDIA GeForce RTX3060", "RTX 3060"},
        {"NVIDIA Quadro RTX 5000", "RTX 5000"},
        {"NVIDIA Quadro P4000", "NVIDIA Quadro P4000"},
        {"AMD Radeon RX 6800 XT", "RX 6800"},
        {"AMD Radeon RX 6700XT", "RX 6700XT"},
        {"AMD Radeon Pro 5500M", "AMD Radeon Pro 5500M"},
        {"Intel(R) UHD Graphics 630", "Intel(R) UHD Graphics 630"},
        {"", ""},
    };
    // The description is streamed with each failure so that the failing case is named.
    for (const auto& [description, shortName] : cases) {
        EXPECT_EQ(Machine::ShortenGPUName(description), shortName) << description;
    }
}

}  // namespace
