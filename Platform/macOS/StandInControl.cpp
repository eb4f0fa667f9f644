#include "CFObjects.h"
#include "MacStandIn.h"
#include "MacStandInDefaults.h"

extern "C" void qvMacDescribeThisMachine(void) {
    qvmac::describeThisMachinesSystemVersion();
    qvmac::describeThisMachinesAccelerators();
}

extern "C" long qvMacCFObjectsAlive(void) { return qvcf::objectsAlive(); }
