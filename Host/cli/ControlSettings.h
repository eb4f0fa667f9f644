// The controls a user chooses on the command line, applied as a user applies them in the effect panel: a preset
// through the Preset popup, then each --set in turn, the panel refreshed after each.
#pragma once

#include <vector>

#include "PluginSession.h"
#include "RenderOptions.h"

namespace cli {

// Throws UsageError naming the control and what it takes when a name or value is not one the panel accepts.
void applyPreset(PluginSession& session, const std::string& preset);
void applySettings(PluginSession& session, const std::vector<ControlSetting>& settings, double firstSeconds,
                   double lastSeconds);

}  // namespace cli
