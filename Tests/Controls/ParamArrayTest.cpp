// The host's parameter array on its own: what add_param keeps, lookups by disk id and name, values in the
// panel's units, and what the host takes back from a command's copies.
#include <gtest/gtest.h>

#include <cstring>

#include "HostError.h"
#include "ParamArray.h"

namespace {

PF_ParamDef definition(PF_ParamType type, A_long id, const char* name) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    def.param_type = type;
    def.uu.id = id;
    std::strncpy(def.name, name, sizeof(def.name) - 1);
    return def;
}

class ParamArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        char items[16] = "One|Two|Three";
        PF_ParamDef popup = definition(PF_Param_POPUP, 18, "Choice");
        popup.u.pd.u.namesptr = items;
        popup.u.pd.num_choices = 3;
        popup.u.pd.value = popup.u.pd.dephault = 1;
        ASSERT_EQ(params.add(-1, popup), PF_Err_NONE);
        std::strcpy(items, "overwritten");  // the effect's buffer goes away after the command

        PF_ParamDef slider = definition(PF_Param_FLOAT_SLIDER, 2, "Amount");
        slider.u.fs_d.valid_min = -5;
        slider.u.fs_d.valid_max = 5;
        ASSERT_EQ(params.add(2, slider), PF_Err_NONE);  // the next index appends too
        ASSERT_EQ(params.add(-1, definition(PF_Param_CHECKBOX, 16, "Switch")), PF_Err_NONE);
        ASSERT_EQ(params.add(-1, definition(PF_Param_ANGLE, 9, "Turn")), PF_Err_NONE);
        ASSERT_EQ(params.add(-1, definition(PF_Param_GROUP_START, 11, "Group")), PF_Err_NONE);
    }
    host::ParamArray params;
};

TEST_F(ParamArrayTest, KeepsCopiesInHostIndexOrder) {
    EXPECT_EQ(params.add(9, definition(PF_Param_CHECKBOX, 3, "Late")), PF_Err_INVALID_INDEX);
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params[0].param_type, PF_Param_LAYER);
    EXPECT_EQ(params.popupItems(1), "One|Two|Three");
    EXPECT_EQ(params.popupItemList(1), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_STREQ(params[1].u.pd.u.namesptr, "One|Two|Three");
    EXPECT_EQ(params.indexOf(2), 2);
    EXPECT_EQ(params.indexOfName("Turn"), 4);
    EXPECT_THROW(params.indexOf(99), host::HostError);
    EXPECT_THROW(params.indexOfName("Nothing"), host::HostError);
}

TEST_F(ParamArrayTest, ValuesAreSetInThePanelsUnitsWithinTheirRanges) {
    params.setValue(1, 3);
    params.setValue(2, -2.5);
    params.setValue(3, 1);
    params.setValue(4, 1.5);
    EXPECT_EQ(params[1].u.pd.value, 3);
    EXPECT_EQ(params[2].u.fs_d.value, -2.5);
    EXPECT_EQ(params[3].u.bd.value, 1);
    EXPECT_EQ(params[4].u.ad.value, 98304);
    EXPECT_EQ(params.value(4), 1.5);
    for (const auto& [index, value] : {std::pair{1, 0.0}, {1, 4.0}, {1, 1.5}, {2, 5.5}, {3, 2.0}, {4, 40000.0}}) {
        EXPECT_THROW(params.setValue(index, value), host::HostError) << index << " " << value;
    }
    EXPECT_THROW(params.setValue(5, 1), host::HostError);  // a group has no value
    EXPECT_EQ(params.value(1), 3);
}

// A control the effect added as one that cannot vary over time (the panel shows it without keyframes) is never
// animated; a slider between its keys moves.
TEST_F(ParamArrayTest, AnimatesOnlyControlsThatCanVaryOverTime) {
    PF_ParamDef fixed = definition(PF_Param_CHECKBOX, 17, "Fixed");
    fixed.flags = PF_ParamFlag_CANNOT_TIME_VARY;
    ASSERT_EQ(params.add(-1, fixed), PF_Err_NONE);
    EXPECT_FALSE(params.canVaryOverTime(6));
    EXPECT_TRUE(params.canVaryOverTime(3));
    EXPECT_THROW(params.animate(6, {{0.0, 0.0}, {1.0, 1.0}}), host::HostError);
    EXPECT_EQ(params.valueAt(6, 1.0), 0);

    params.animate(2, {{0.0, -4.0}, {2.0, 4.0}});
    EXPECT_EQ(params.valueAt(2, 1.0), 0);
    EXPECT_EQ(params.valueAt(2, 3.0), 4);
}

TEST_F(ParamArrayTest, TakesBackOnlyValuesMarkedChanged) {
    PF_ParamDef** copies = params.forCommand();
    for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(copies[i]->uu.change_flags, 0);
    copies[1]->u.pd.value = 2;
    copies[1]->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    copies[2]->u.fs_d.value = 4;  // not marked
    std::strcpy(copies[3]->name, "Renamed");
    copies[3]->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    EXPECT_EQ(params.takeChangedValues(), (std::vector<PF_ParamIndex>{1, 3}));
    EXPECT_EQ(params.value(1), 2);
    EXPECT_EQ(params.value(2), 0);
    EXPECT_EQ(params.name(3), "Switch");  // names change only through the panel
    EXPECT_EQ(params[3].uu.id, 16);
}

TEST_F(ParamArrayTest, PanelUpdatesTakeTheNameAndUIFlags) {
    PF_ParamDef shown = params[2];
    std::strcpy(shown.name, "X Amount");
    shown.ui_flags = PF_PUI_DISABLED;
    shown.u.fs_d.value = 3;
    EXPECT_EQ(params.updateUI(2, shown), PF_Err_NONE);
    EXPECT_EQ(params.name(2), "X Amount");
    EXPECT_TRUE(params.disabled(2));
    EXPECT_EQ(params.value(2), 0);
    EXPECT_EQ(params.indexOfName("X Amount"), 2);
    EXPECT_EQ(params.updateUI(6, shown), PF_Err_INVALID_INDEX);
    EXPECT_EQ(params.updateUI(3, shown), PF_Err_BAD_CALLBACK_PARAM);  // another type of control
}

}  // namespace
