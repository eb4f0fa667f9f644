// Stands in for the generated header in tests of the effect's kernel building: the embedded Metal text that the
// effect's code reads is the text a test chooses.
#pragma once

#include "KernelTexts.h"

#define kQuorvalline_Kernel_MetalString ::qvtest::metalKernelText
