// The interaction callbacks of PF_InData, answered for the effect instance that the effect reference names.
#pragma once

#include "AE_Effect.h"

namespace host {

PF_InteractCallbacks interactCallbacks();

}  // namespace host
