// A second source file that includes the machine information, to compare its instance with the first one's.
#include "MachineInfo.h"

const Machine::SkeletonInfo* instanceSeenByOtherUnit() { return &Machine::SkeletonInfo::getInstance(); }
