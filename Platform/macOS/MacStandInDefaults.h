// Inside the macOS services stand-in: each service's way back to describing this machine.
#pragma once

namespace qvmac {

void describeThisMachinesSystemVersion();
void describeThisMachinesAccelerators();

}  // namespace qvmac
