// Inside the Win32 stand-in: each service's way back to describing this machine.
#pragma once

namespace qvwin32 {

void describeThisMachinesVersion();
void describeThisMachinesAdapter();

}  // namespace qvwin32
