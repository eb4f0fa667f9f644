/*
 * Resets the system version and the accelerators to their defaults together, and reports the live
 * CoreFoundation object count.
 */
#include "CFObjects.h"
#include "MacStandIn.h"
#include "MacStandInDefaults.h"

extern "C" void qvMacDescribeThisMachine(void) {
    qvmac::describeTheDefaultSystemVersion();
    qvmac::describeThisMachinesAccelerators();
}

extern "C" long qvMacCFObjectsAlive(void) { return qvcf::objectsAlive(); }
