// The Win32 stand-in's Direct3D 9 and version calls on their own, as the Windows form relies on them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Win32StandIn.h"

namespace {

// After each test every Direct3D object must be released, and the machine description is reset.
class Win32Machine : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(qvWin32Direct3DObjectsAlive(), 0);
        qvWin32DescribeThisMachine();
    }
};

TEST_F(Win32Machine, Direct3DObjectsAreCountedReferencesAndKnowOneAdapter) {
    // Version 31 is refused with null; only D3D_SDK_VERSION yields an object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    // AddRef and Release return the new count. The object stays alive until the final Release
    // returns 0.
    EXPECT_EQ(direct3D->AddRef(), 2u);
    EXPECT_EQ(direct3D->Release(), 1u);
    EXPECT_EQ(qvWin32Direct3DObjectsAlive(), 1);

    // A 600-character description is cut to MAX_DEVICE_IDENTIFIER_STRING - 1 characters plus a
    // terminator. Filling the record with 0x7f first makes any field left unwritten or
    // unterminated show up.
    qvWin32SetAdapter("nvldumdx.dll", std::string(600, 'x').c_str(), "\\\\.\\DISPLAY1");
    EXPECT_EQ(direct3D->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 adapter;
    std::memset(&adapter, 0x7f, sizeof(adapter));
    ASSERT_EQ(direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter), D3D_OK);
    EXPECT_STREQ(adapter.Driver, "nvldumdx.dll");
    EXPECT_EQ(std::string(adapter.Description), std::string(MAX_DEVICE_IDENTIFIER_STRING - 1, 'x'));
    EXPECT_STREQ(adapter.DeviceName, "\\\\.\\DISPLAY1");
    // Only the default adapter exists: index 1 and a null record both give D3DERR_INVALIDCALL.
    EXPECT_EQ(direct3D->GetAdapterIdentifier(1, 0, &adapter), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D->Release(), 0u);
}

TEST_F(Win32Machine, TheVersionRecordIsFilledForEitherOfItsSizes) {
    qvWin32SetVersion(10, 0, 19045);
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
    EXPECT_EQ(extended.dwMajorVersion, 10u);
    EXPECT_EQ(extended.dwMinorVersion, 0u);
    EXPECT_EQ(extended.dwBuildNumber, 19045u);
    OSVERSIONINFOA basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    EXPECT_TRUE(GetVersionExA(&basic));
    EXPECT_EQ(basic.dwMajorVersion, 10u);

    // A size matching neither record makes the call fail and leaves the fields as they were, here
    // zero.
    OSVERSIONINFOA unknownSize{};
    unknownSize.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&unknownSize));
    EXPECT_EQ(unknownSize.dwMajorVersion, 0u);
}

}  // namespace
