// A second source file that includes the shared header, to compare its tables with the first one's.
#include "Quorvalline.h"

const void* cmdNamesSeenByOtherUnit() { return &CMD_NAMES; }
const void* errorNamesSeenByOtherUnit() { return &ERROR_NAMES; }
