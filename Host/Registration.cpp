/*
 * Runs a module's registration entry with a callback that copies each value the plug-in passes
 * into a Registration and answers with the code the caller chose. The Recording goes in as the
 * entry's data pointer, which is how the callback finds where to write. The entry's own return
 * code is stored beside those values.
 */
#include "Registration.h"

namespace host {
namespace {

struct Recording {
    Registration values;
    PF_Err answer;
};

std::string text(const A_u_char* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

PF_Err recordRegistration(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName,
                          const A_u_char* category, const A_u_char* entryPoint, A_long kind, A_long major,
                          A_long minor, A_long reservedInfo) {
    auto* recording = static_cast<Recording*>(inPtr);
    Registration& r = recording->values;
    r.dataPointer = inPtr;
    r.name = text(name);
    r.matchName = text(matchName);
    r.category = text(category);
    r.entryPoint = text(entryPoint);
    r.kind = kind;
    r.interfaceVersionMajor = major;
    r.interfaceVersionMinor = minor;
    r.reservedInfo = reservedInfo;
    // Each call overwrites the values, so after several calls only the last call's values remain.
    ++r.callbackCalls;
    return recording->answer;
}

}  // namespace

Registration registerPlugin(const PluginModule& module, SPBasicSuite* basicSuite, PF_Err callbackResult) {
    Recording recording{{}, callbackResult};
    recording.values.result =
        module.pluginDataEntry()(&recording, recordRegistration, basicSuite, "Quorvalline Host", "1.0");
    return recording.values;
}

}  // namespace host
