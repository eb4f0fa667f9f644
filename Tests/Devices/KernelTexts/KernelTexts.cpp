/*
 * Storage for the kernel texts a test points the effect's build code at.
 */
#include "KernelTexts.h"

namespace qvtest {

const char* openCLKernelText = "";
const char* metalKernelText = "";

}  // namespace qvtest
