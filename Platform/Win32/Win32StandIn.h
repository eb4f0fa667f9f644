// Control of the Win32 stand-in for the host and for tests: where debugger output goes, faults to inject, and
// what the resource and module calls did.
#pragma once

#include "Win32.h"
#include "d3d9.h"

extern "C" {
typedef void (*QvDebugOutputListener)(const char* text, void* context);

// Attaches a debugger-output viewer; with none attached, OutputDebugStringA output is lost.
void qvWin32SetDebugOutputListener(QvDebugOutputListener listener, void* context);

// Fault injection: GetTempPathA returns 0; LockResource returns null.
void qvWin32FailGetTempPath(BOOL fail);
void qvWin32FailLockResource(BOOL fail);

// References GetModuleHandleExA has added to a module (a module is its base address).
long qvWin32ModuleReferencesAdded(HMODULE module);

// What GetVersionExA and Direct3D 9 report. By default they describe this machine: the running system's
// release numbers as the Windows version, and one adapter whose description is the name of this machine's
// OpenCL device (no adapter without one). This call goes back to that, with no faults.
void qvWin32DescribeThisMachine(void);
void qvWin32SetVersion(DWORD major, DWORD minor, DWORD build);
void qvWin32FailGetVersion(BOOL fail);
// The default adapter's identifier texts.
void qvWin32SetAdapter(LPCSTR driver, LPCSTR description, LPCSTR deviceName);
// Direct3DCreate9 returns null; GetAdapterIdentifier answers `result` (D3D_OK lets it succeed again).
void qvWin32FailDirect3DCreate9(BOOL fail);
void qvWin32FailGetAdapterIdentifier(HRESULT result);
// Direct3D objects created and not yet released.
long qvWin32Direct3DObjectsAlive(void);
// A module's resource of a numeric type and name changed as a resource editor changes a library file: replaced by
// other bytes (which stay the caller's and must outlive their use), or removed. Restore undoes every change.
void qvWin32ReplaceResource(HMODULE module, WORD type, WORD name, const void* data, DWORD size);
void qvWin32RemoveResource(HMODULE module, WORD type, WORD name);
void qvWin32RestoreResources(void);
}
