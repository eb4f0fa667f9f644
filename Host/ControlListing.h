// The effect's controls as the host registered them, one line each, in their groups.
#pragma once

#include <string>
#include <vector>

#include "ParamArray.h"

namespace host {

// Index, disk id, name (indented by group) and what the control is: type, range, default and flags, e.g.
//    3   2  Iterations            float slider 1 to 20, default 8
std::vector<std::string> describeControls(const ParamArray& params);

}  // namespace host
