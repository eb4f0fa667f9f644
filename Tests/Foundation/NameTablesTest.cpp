/*
 * Checks the header's name tables from several sides: GET_PF_ERR joins a code's name, or an
 * unknown marker, with its signed number; the fixed command, event and arbitrary-command tables
 * hold host names at known indexes and blanks past their ends; and addresses taken in a second
 * source file show which tables are shared.
 */
#include <gtest/gtest.h>

#include "Quorvalline.h"

// Defined in the other source file; each returns a table's address as that file sees it.
const void* cmdNamesSeenByOtherUnit();
const void* errorNamesSeenByOtherUnit();

namespace {

TEST(NameTables, ErrorTextsNameCodesAndNumbers) {
    const std::pair<A_long, const char*> cases[] = {
        {0, "PF_Err_NONE (0)"},
        {516, "PF_Err_BAD_CALLBACK_PARAM (516)"},
        {517, "PF_Interrupt_CANCEL (517)"},
        {13, "PF_Err?UNKNOWN (13)"},
        {A_long(0x80000000u), "PF_Err?UNKNOWN (-2147483648)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(GET_PF_ERR(code), text);
    EXPECT_EQ(ERROR_NAMES.size(), 9u);
    EXPECT_EQ(ERROR_NAMES.at(518), "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT");
}

TEST(NameTables, FixedTablesHoldTheHostNames) {
    EXPECT_EQ(CMD_NAMES.size(), 35u);
    EXPECT_EQ(CMD_NAMES[31], "PF_Cmd_SMART_RENDER_GPU");
    EXPECT_EQ(CMD_NAMES[28], "PF_Cmd_GET_FLATTENED_SEQUENCE_DATA");
    EXPECT_EQ(CMD_NAMES[34], "PF_Cmd_NUM_CMDS");
    for (const std::string& name : CMD_NAMES) EXPECT_FALSE(name.empty());
    EXPECT_EQ(EVENT_NAMES[4], "PF_Event_DRAW");
    EXPECT_EQ(EVENT_NAMES[11], "PF_Event_MOUSE_EXITED");
    EXPECT_EQ(EVENT_NAMES[12], "");
    EXPECT_EQ(ARB_CMD_NAMES[10], "PF_Arbitrary_SCAN_FUNC");
    EXPECT_EQ(ARB_CMD_NAMES[11], "");
    EXPECT_EQ(ARB_CMD_NAMES[34], "");
}

TEST(NameTables, CommandNamesAreSharedAndErrorNamesArePerSourceFile) {
    EXPECT_EQ(cmdNamesSeenByOtherUnit(), &CMD_NAMES);
    EXPECT_NE(errorNamesSeenByOtherUnit(), &ERROR_NAMES);
}

}  // namespace
