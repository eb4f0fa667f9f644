// The part of Direct3D 9 the Windows form of the effect uses to name its GPU: the Direct3D object and the
// identifier of an adapter.
#pragma once

#include "Win32.h"

typedef long HRESULT;
typedef unsigned int UINT;
typedef unsigned long ULONG;

#define SUCCEEDED(hr) (HRESULT(hr) >= 0)
#define FAILED(hr) (HRESULT(hr) < 0)

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr DWORD D3DENUM_WHQL_LEVEL = 0x2;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = HRESULT(int32_t(0x8876086C));
constexpr HRESULT D3DERR_NOTAVAILABLE = HRESULT(int32_t(0x8876086A));

#define MAX_DEVICE_IDENTIFIER_STRING 512

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    unsigned char Data4[8];
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    char DeviceName[32];
    int64_t DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

// A reference-counted object: Release gives back one reference and frees it with the last.
struct IDirect3D9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual UINT GetAdapterCount() = 0;
    // Fills the identifier of an adapter; D3DERR_INVALIDCALL for an adapter that does not exist.
    virtual HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;

protected:
    ~IDirect3D9() = default;
};

extern "C" {
// A new Direct3D object with one reference, or null (also for an SDK version other than D3D_SDK_VERSION).
IDirect3D9* Direct3DCreate9(UINT SDKVersion);
}
