// The names of the host's error codes, as the host reports a plug-in's failure.
#pragma once

#include <string>

#include "AE_Effect.h"

namespace host {

// "PF_Err_INTERNAL_STRUCT_DAMAGED (512)"; a code the host does not know is shown by its number.
std::string errorName(PF_Err code);
// "PF_Cmd_SMART_RENDER_GPU".
std::string commandName(PF_Cmd cmd);

}  // namespace host
