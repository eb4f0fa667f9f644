// What a plug-in tells the host about its effect when the host calls its registration entry.
#pragma once

#include <string>

#include "PluginModule.h"

namespace host {

struct Registration {
    PF_PluginDataPtr dataPointer = nullptr;
    std::string name;
    std::string matchName;
    std::string category;
    std::string entryPoint;
    A_long kind = 0;
    A_long interfaceVersionMajor = 0;
    A_long interfaceVersionMinor = 0;
    A_long reservedInfo = 0;
    int callbackCalls = 0;
    PF_Err result = PF_Err_NONE;  // what the registration entry returned
};

// Calls the module's registration entry with the host's callback, which records the nine values it receives and
// answers `callbackResult`.
Registration registerPlugin(const PluginModule& module, SPBasicSuite* basicSuite,
                            PF_Err callbackResult = PF_Err_NONE);

}  // namespace host
