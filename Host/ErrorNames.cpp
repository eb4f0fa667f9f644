/*
 * Turns the plug-in interface's numeric error codes and command selectors into the text the host
 * prints when a plug-in fails a command.
 */
#include "ErrorNames.h"

#include <map>

namespace host {

std::string errorName(PF_Err code) {
    // Built once, on the first call; a code not listed here falls back to its bare number, so 7
    // reads "error 7".
    static const std::map<PF_Err, const char*> names = {
        {PF_Err_NONE, "PF_Err_NONE"},
        {A_Err_GENERIC, "A_Err_GENERIC"},
        {PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY"},
        {A_Err_MISSING_SUITE, "A_Err_MISSING_SUITE"},
        {PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
        {PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX"},
        {PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
        {PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK"},
        {PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM"},
        {PF_Interrupt_CANCEL, "PF_Interrupt_CANCEL"},
        {PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
    };
    const auto found = names.find(code);
    const std::string number = std::to_string(code);
    return found == names.end() ? "error " + number : std::string(found->second) + " (" + number + ")";
}

std::string commandName(PF_Cmd cmd) {
    // Indexed by the command's value, so the order must follow the selector enumeration with no
    // gaps; reserved and unused selectors keep their slots.
    static const char* const names[] = {
        "PF_Cmd_ABOUT", "PF_Cmd_GLOBAL_SETUP", "PF_Cmd_UNUSED_0", "PF_Cmd_GLOBAL_SETDOWN", "PF_Cmd_PARAMS_SETUP",
        "PF_Cmd_SEQUENCE_SETUP", "PF_Cmd_SEQUENCE_RESETUP", "PF_Cmd_SEQUENCE_FLATTEN", "PF_Cmd_SEQUENCE_SETDOWN",
        "PF_Cmd_DO_DIALOG", "PF_Cmd_FRAME_SETUP", "PF_Cmd_RENDER", "PF_Cmd_FRAME_SETDOWN",
        "PF_Cmd_USER_CHANGED_PARAM", "PF_Cmd_UPDATE_PARAMS_UI", "PF_Cmd_EVENT", "PF_Cmd_GET_EXTERNAL_DEPENDENCIES",
        "PF_Cmd_COMPLETELY_GENERAL", "PF_Cmd_QUERY_DYNAMIC_FLAGS", "PF_Cmd_AUDIO_RENDER", "PF_Cmd_AUDIO_SETUP",
        "PF_Cmd_AUDIO_SETDOWN", "PF_Cmd_ARBITRARY_CALLBACK", "PF_Cmd_SMART_PRE_RENDER", "PF_Cmd_SMART_RENDER",
        "PF_Cmd_RESERVED1", "PF_Cmd_RESERVED2", "PF_Cmd_RESERVED3", "PF_Cmd_GET_FLATTENED_SEQUENCE_DATA",
        "PF_Cmd_TRANSLATE_PARAMS_TO_PREFS", "PF_Cmd_RESERVED4", "PF_Cmd_SMART_RENDER_GPU", "PF_Cmd_GPU_DEVICE_SETUP",
        "PF_Cmd_GPU_DEVICE_SETDOWN"};
    // Negative values and values past the 34 entries fall back to the number: 34 gives "command
    // 34".
    return cmd >= 0 && cmd < PF_Cmd(std::size(names)) ? names[cmd] : "command " + std::to_string(cmd);
}

std::string commandFailure(PF_Cmd cmd, PF_Err code) {
    return "the plug-in failed " + commandName(cmd) + " with " + errorName(code);
}

}  // namespace host
