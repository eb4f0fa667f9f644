// Reference counts of the host's OpenCL objects, for tests that check nothing is left behind.
#pragma once

#include <CL/cl.h>

#include <functional>

namespace qvtest {

cl_uint contextReferences(void* context);
cl_uint queueReferences(void* queue);

// PoCL lets go of what a finished command or a released object held a moment later: a count is read once it has
// come down to the expected value, or after a generous while.
cl_uint settled(const std::function<cl_uint()>& count, cl_uint expected);
cl_uint settledContextReferences(void* context, cl_uint expected);

}  // namespace qvtest
