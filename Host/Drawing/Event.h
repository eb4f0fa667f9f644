// An EVENT command as the host sends it, for one of its windows, and what the effect did with it.
#pragma once

#include <vector>

#include "AE_Effect.h"
#include "DrawnOperations.h"

namespace host {

struct EventSettings {
    PF_WindowType window = PF_Window_EFFECT;
    PF_EventType type = PF_Event_DRAW;
    // The effect panel's area the event is for: a control's area or its title, the control's parameter index,
    // and the area's rectangle in the window's drawing coordinates.
    PF_EffectArea area = PF_EA_CONTROL;
    PF_ParamIndex index = 1;
    PF_LRect frame{};
    // False: the host has no drawing for the window's context, which then gives no drawing reference.
    bool givesDrawingReference = true;
    A_long outFlags = PF_EO_NONE;  // the event's out-flags as the host sends them
};

struct EventResult {
    PF_Err err = PF_Err_NONE;
    A_long outFlags = PF_EO_NONE;  // as the effect left them
    std::vector<DrawnOperation> drawn;
    long objectsMade = 0;        // brushes, fonts, paths and images
    long objectsUnreleased = 0;  // of those, the ones the effect did not release
    long releaseMisuses = 0;     // releases of anything that was no live object (null, unknown, released already)
};

}  // namespace host
