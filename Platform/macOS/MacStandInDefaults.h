// Inside the macOS services stand-in: each service's way back to its default description.
#pragma once

namespace qvmac {

void describeTheDefaultSystemVersion();
void describeThisMachinesAccelerators();

}  // namespace qvmac
