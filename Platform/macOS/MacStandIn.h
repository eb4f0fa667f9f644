// Control of the macOS services stand-in for the host and for tests: the system version and the accelerator
// services it reports, faults to inject, and the objects still alive.
//
// By default the stand-in stands for a Mac of this machine's GPU: macOS 14.7.1 (Sonoma) as the system version, and
// one accelerator service whose "model" is the name of this machine's OpenCL device (none without one).
#pragma once

#include "IOKitLib.h"

extern "C" {
// Back to the default description, with no faults.
void qvMacDescribeThisMachine(void);

void qvMacSetOperatingSystemVersion(long major, long minor, long patch);

// Accelerator services, in the order the registry returns them. A new service has an empty property dictionary.
void qvMacClearAccelerators(void);
int qvMacAddAccelerator(void);
void qvMacSetAcceleratorProperty(int accelerator, const char* key, const char* value);
// Reading the service's properties succeeds without a dictionary.
void qvMacWithholdAcceleratorProperties(int accelerator);
// Reading the service's properties fails with `result`.
void qvMacFailAcceleratorProperties(int accelerator, kern_return_t result);
// The service search fails with `result`; KERN_SUCCESS lets it succeed again.
void qvMacFailAcceleratorSearch(kern_return_t result);

// CoreFoundation objects and registry objects handed out and not yet released; releases of unknown registry
// objects.
long qvMacCFObjectsAlive(void);
long qvMacIOObjectsAlive(void);
long qvMacIOReleaseMisuses(void);
}
