// The names of the host's error codes, as the host reports a plug-in's failure.
#pragma once

#include <string>

#include "AE_Effect.h"

namespace host {

// "PF_Err_INTERNAL_STRUCT_DAMAGED (512)"; a code the host does not know is shown by its number.
std::string errorName(PF_Err code);
// "PF_Cmd_SMART_RENDER_GPU".
std::string commandName(PF_Cmd cmd);
// "the plug-in failed PF_Cmd_PARAMS_SETUP with PF_Err_OUT_OF_MEMORY (4)".
std::string commandFailure(PF_Cmd cmd, PF_Err code);

}  // namespace host
