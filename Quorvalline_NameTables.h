// Names of host commands, events, arbitrary-data selectors and error codes, for log lines.
// The arrays are one object per module; ERROR_NAMES is a private copy in every source file.
#pragma once

#include <array>
#include <map>
#include <string>

#include "AE_Effect.h"

// Thirty-five names fill the array exactly, in the order of the host's command values from
// PF_Cmd_ABOUT up to the PF_Cmd_NUM_CMDS count, with reserved and unused slots kept so that later
// names stay in their positions.
inline const std::array<std::string, 35> CMD_NAMES = {
    "PF_Cmd_ABOUT",
    "PF_Cmd_GLOBAL_SETUP",
    "PF_Cmd_UNUSED_0",
    "PF_Cmd_GLOBAL_SETDOWN",
    "PF_Cmd_PARAMS_SETUP",
    "PF_Cmd_SEQUENCE_SETUP",
    "PF_Cmd_SEQUENCE_RESETUP",
    "PF_Cmd_SEQUENCE_FLATTEN",
    "PF_Cmd_SEQUENCE_SETDOWN",
    "PF_Cmd_DO_DIALOG",
    "PF_Cmd_FRAME_SETUP",
    "PF_Cmd_RENDER",
    "PF_Cmd_FRAME_SETDOWN",
    "PF_Cmd_USER_CHANGED_PARAM",
    "PF_Cmd_UPDATE_PARAMS_UI",
    "PF_Cmd_EVENT",
    "PF_Cmd_GET_EXTERNAL_DEPENDENCIES",
    "PF_Cmd_COMPLETELY_GENERAL",
    "PF_Cmd_QUERY_DYNAMIC_FLAGS",
    "PF_Cmd_AUDIO_RENDER",
    "PF_Cmd_AUDIO_SETUP",
    "PF_Cmd_AUDIO_SETDOWN",
    "PF_Cmd_ARBITRARY_CALLBACK",
    "PF_Cmd_SMART_PRE_RENDER",
    "PF_Cmd_SMART_RENDER",
    "PF_Cmd_RESERVED1",
    "PF_Cmd_RESERVED2",
    "PF_Cmd_RESERVED3",
    "PF_Cmd_GET_FLATTENED_SEQUENCE_DATA",
    "PF_Cmd_TRANSLATE_PARAMS_TO_PREFS",
    "PF_Cmd_RESERVED4",
    "PF_Cmd_SMART_RENDER_GPU",
    "PF_Cmd_GPU_DEVICE_SETUP",
    "PF_Cmd_GPU_DEVICE_SETDOWN",
    "PF_Cmd_NUM_CMDS",
};

// Only the first twelve of the 35 slots are written; std::array value-initializes the rest, so
// they hold empty strings.
inline const std::array<std::string, 35> EVENT_NAMES = {
    "PF_Event_NEW_CONTEXT", "PF_Event_ACTIVATE", "PF_Event_DO_CLICK",        "PF_Event_DRAG",
    "PF_Event_DRAW",        "PF_Event_DEACTIVATE", "PF_Event_CLOSE_CONTEXT", "PF_Event_IDLE",
    "PF_Event_KEYDOWN_OBSOLETE", "PF_Event_ADJUST_CURSOR", "PF_Event_KEYDOWN", "PF_Event_MOUSE_EXITED",
};

// Eleven names fill the first slots and the other 24 stay empty strings; the size matches the
// other two arrays, not the number of selectors.
inline const std::array<std::string, 35> ARB_CMD_NAMES = {
    "PF_Arbitrary_NEW_FUNC",       "PF_Arbitrary_DISPOSE_FUNC",  "PF_Arbitrary_COPY_FUNC",
    "PF_Arbitrary_FLAT_SIZE_FUNC", "PF_Arbitrary_FLATTEN_FUNC",  "PF_Arbitrary_UNFLATTEN_FUNC",
    "PF_Arbitrary_INTERP_FUNC",    "PF_Arbitrary_COMPARE_FUNC",  "PF_Arbitrary_PRINT_SIZE_FUNC",
    "PF_Arbitrary_PRINT_FUNC",     "PF_Arbitrary_SCAN_FUNC",
};

// Keyed by error code rather than by position, so a lookup must use find or count; a code that is
// not listed has no entry and therefore no name.
static const std::map<A_long, std::string> ERROR_NAMES = {
    {PF_Err_NONE, "PF_Err_NONE"},
    {PF_Err_OUT_OF_MEMORY, "PF_Err_OUT_OF_MEMORY"},
    {PF_Err_INTERNAL_STRUCT_DAMAGED, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
    {PF_Err_INVALID_INDEX, "PF_Err_INVALID_INDEX"},
    {PF_Err_UNRECOGNIZED_PARAM_TYPE, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
    {PF_Err_INVALID_CALLBACK, "PF_Err_INVALID_CALLBACK"},
    {PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM"},
    {PF_Interrupt_CANCEL, "PF_Interrupt_CANCEL"},
    {PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
};
