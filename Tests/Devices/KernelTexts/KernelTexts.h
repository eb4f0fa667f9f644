// The kernel texts the effect's code compiles in the kernel building tests, set by each test.
#pragma once

namespace qvtest {

extern const char* openCLKernelText;
extern const char* metalKernelText;

}  // namespace qvtest
