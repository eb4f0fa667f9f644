// The effect's controls at the host: registration of the parameter table, the presets, and the panel updates
// that rename and disable controls.
#include <cassert>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include "Quorvalline.h"

namespace {

// Copies at most 31 characters of a row's name into a definition, the rest of the field zero.
void copyName(PF_ParamDef& def, const std::string& name) {
    // strncpy zero-fills the field up to its last byte when the name is shorter, and stops without
    // a terminator when the name has 31 characters or more.
    std::strncpy(def.name, name.c_str(), sizeof(def.name) - 1);
    // Makes the last byte the terminator, so a 40-character name keeps its first 31 characters.
    def.name[sizeof(def.name) - 1] = '\0';
}

// Fills the definition of one row, which step 1 of the walk has cleared and given its flags. Returns false for a
// kind that is not registered.
bool defineRow(PF_InData* in_data, const param::UserParam& row, const DrawbotCachedImage* aboutImage,
               char (&popupItems)[256], PF_ParamDef& def) {
    switch (row.kind) {
        case param::GroupStart:
            def.param_type = PF_Param_GROUP_START;
            copyName(def, row.name);
            return true;
        case param::GroupEnd:
            def.param_type = PF_Param_GROUP_END;
            return true;
        case param::Popup: {
            // A popup row must carry its item list as a string value and an int default; the
            // asserts check this only in debug builds, and std::get throws otherwise.
            assert(row.value && std::holds_alternative<std::string>(*row.value));
            assert(std::holds_alternative<int32_t>(row.defaultValue));
            const std::string& items = std::get<std::string>(row.value.value());
            def.param_type = PF_Param_POPUP;
            copyName(def, row.name);
            // The items are copied into the caller's buffer, which ParamsSetup declares outside
            // its loop and reuses for every popup row.
            in_data->utils->ansi.sprintf(popupItems, items.c_str());
            def.u.pd.u.namesptr = popupItems;
            // For kPresetItems the count is 6: Choose Preset..., the separator (-, and the four
            // preset names.
            def.u.pd.num_choices = static_cast<A_short>(param::countPopup(items));
            def.u.pd.dephault = static_cast<A_short>(std::get<int32_t>(row.defaultValue));
            // The current value starts at the default, which is item 1 for the Preset row.
            def.u.pd.value = def.u.pd.dephault;
            return true;
        }
        case param::AboutControl: {
            // Without a picture the control keeps only the status line below where the picture would be.
            const A_long width = aboutImage ? aboutImage->width : 0;
            const A_long height = aboutImage ? aboutImage->height : 0;
            def.param_type = PF_Param_NO_DATA;
            copyName(def, row.name);
            def.ui_flags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
            def.ui_width = static_cast<A_short>(width);
            // The extra 20 rows leave room for the status line under the picture: a picture 100
            // pixels high gives 120, and no picture gives 20.
            def.ui_height = static_cast<A_short>(static_cast<float>(height) + 20.0f);
            return true;
        }
        case param::Checkbox:
            def.param_type = PF_Param_CHECKBOX;
            copyName(def, row.name);
            def.u.bd.u.nameptr = "";
            def.u.bd.value = std::get<bool>(row.defaultValue) ? 1 : 0;
            def.u.bd.dephault = static_cast<PF_Boolean>(def.u.bd.value);
            // Adds the row's flags again on top of step 1's; a row whose paramFlags is empty
            // throws std::bad_optional_access here.
            def.flags |= row.paramFlags.value();
            return true;
        case param::FloatSlider: {
            // This kind clears the whole definition again, dropping step 1's flags and ui_flags,
            // and then sets both itself below.
            std::memset(&def, 0, sizeof(def));
            def.flags = row.paramFlags.value();
            def.param_type = PF_Param_FLOAT_SLIDER;
            copyName(def, row.name);
            PF_FloatSliderDef& slider = def.u.fs_d;
            slider.valid_min = slider.slider_min = row.minValue.value();
            slider.valid_max = slider.slider_max = row.maxValue.value();
            slider.value = static_cast<double>(std::get<float>(row.defaultValue));
            slider.dephault = static_cast<float>(slider.value);
            slider.precision = static_cast<A_short>(row.precision.value());
            // A row may ask for the slider to start disabled: that is a UI flag, not a value-display flag.
            const int32_t displayFlags = row.displayFlags.value();
            // Chromatic's PF_ValueDisplayFlag_PERCENT stays in display_flags, while the second
            // displacement row's PF_PUI_DISABLED is taken out of display_flags and set as its
            // ui_flags instead.
            slider.display_flags = static_cast<A_short>(displayFlags & ~PF_PUI_DISABLED);
            def.ui_flags = displayFlags & PF_PUI_DISABLED;
            slider.curve_tolerance = 0.05f;
            return true;
        }
        case param::Angle:
            def.param_type = PF_Param_ANGLE;
            copyName(def, row.name);
            // The default in degrees becomes 16.16 fixed point: 90 degrees gives 90 x 65536 =
            // 5898240.
            def.u.ad.value = def.u.ad.dephault = param::angleToFixed(std::get<float>(row.defaultValue));
            return true;
        case param::LayerParam:
            def.param_type = PF_Param_LAYER;
            copyName(def, row.name);
            def.u.ld.dephault = std::get<int32_t>(row.defaultValue);
            return true;
        default:
            return false;
    }
}

// The fields are declared in the order in which each kPresets entry's braces fill them.
struct PresetValues {
    float iterations, displacement, secondDisplacement, chromatic, adding, power, multiplier;
};

// The presets by "Preset" popup item; items 1 ("Choose Preset...") and 2 (the separator) have none.
constexpr std::pair<int, PresetValues> kPresets[] = {
    {3, {8, 1, 1, 50, 50, 300, 300}},     // Default
    {4, {20, 34, 34, 2, 50, 300, 0}},     // Gallium
    {5, {6, 0, 0, 0, 0, 0, 100}},         // Gradient Background
    {6, {10, 55, 55, 0, 100, 360, 190}},  // Super Chrome
};

// Unlocks the global-data handle on every way out of a handler that locked it.
class GlobalDataLock {
public:
    // A null handle, or a lock that yields null, leaves data null, and then nothing is unlocked.
    GlobalDataLock(PF_HandleSuite1* handles, PF_Handle handle)
        : handles(handles),
          handle(handle),
          data(handle ? static_cast<GlobalData*>(handles->host_lock_handle(handle)) : nullptr) {}
    ~GlobalDataLock() {
        if (data) handles->host_unlock_handle(handle);
    }
    // Copies are deleted so that the handle is unlocked exactly once, by its single owner.
    GlobalDataLock(const GlobalDataLock&) = delete;
    GlobalDataLock& operator=(const GlobalDataLock&) = delete;
    GlobalData* get() const { return data; }

private:
    PF_HandleSuite1* handles;
    PF_Handle handle;
    GlobalData* data;
};

}  // namespace

int32_t param::countPopup(const std::string& items) {
    std::istringstream in(items);
    int32_t count = 0;
    // Each getline that ends at a bar or at the end yields one item, and an empty string yields
    // none, so "" counts 0 and "a||b" counts 3.
    for (std::string item; std::getline(in, item, '|');) ++count;
    return count;
}

PF_Fixed param::angleToFixed(float degrees) {
    // Scaled in double and truncated toward zero: -0.5 degrees gives -32768.
    return static_cast<PF_Fixed>(static_cast<double>(degrees) * 65536.0);
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, const std::vector<param::UserParam>& table,
                   const DrawbotCachedImage* aboutImage) {
    PF_Err err = PF_Err_NONE;
    PF_ParamDef def;
    char popupItems[256];
    for (const param::UserParam& row : table) {
        if (row.kind == param::InputLayer) continue;  // the host's parameter 0
        // Step 1: each row starts from a cleared definition that carries only its own display and
        // parameter flags, since the one def is reused across rows.
        std::memset(&def, 0, sizeof(def));
        if (row.displayFlags) def.ui_flags = *row.displayFlags;
        if (row.paramFlags) def.flags = *row.paramFlags;
        if (!defineRow(in_data, row, aboutImage, popupItems, def)) {
            QV_LOG_ERROR("Unimplemented parameter: " << static_cast<int32_t>(row.kind) << ", name: " << row.name
                                                     << ", id: " << row.diskId);
            // An unknown kind is remembered as the result, but the walk goes on, so later rows are
            // still added.
            err = PF_Err_INVALID_INDEX;
            continue;
        }
        // The disk id lets saved projects find this control again whatever its position in the
        // table.
        def.uu.id = row.diskId;
        // A refusal by the host stops the walk at once and returns the host's own error.
        if (const PF_Err added = in_data->inter.add_param(in_data->effect_ref, -1, &def)) return added;
    }
    // The count is the table's size, so it includes the input-layer row and any row skipped for an
    // unknown kind.
    out_data->num_params = static_cast<A_long>(table.size());
    return err;
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const DrawbotCachedImage* aboutImage = nullptr;
    {
        // The lock lives only for this block, so the handle is unlocked before the UI and the
        // parameters are registered.
        const GlobalDataLock globalData(suites.HandleSuite1(), in_data->global_data);
        if (globalData.get()) aboutImage = globalData.get()->aboutImage;
    }

    PF_CustomUIInfo customUI;
    std::memset(&customUI, 0, sizeof(customUI));
    // Asks for custom UI events in the composition, layer and effect panel contexts.
    customUI.events = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;
    const PF_Err uiErr = in_data->inter.register_ui(in_data->effect_ref, &customUI);

    const PF_Err err = ParamsSetup(in_data, out_data, parameters, aboutImage);
    // A parameter error takes precedence; the UI registration error is returned only when the
    // parameters went in without one.
    return err ? err : uiErr;
}

PF_Err UserChangedParam(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* which_hit) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const GlobalDataLock globalData(suites.HandleSuite1(), in_data->global_data);
    // Without global data the plugin id is 0.
    const AEGP_PluginID pluginId = globalData.get() ? globalData.get()->pluginId : 0;

    AEGP_EffectRefH effectRef = nullptr;
    // When the control that was hit is not the preset popup, this call's error is what the handler
    // returns.
    PF_Err err = suites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(pluginId, in_data->effect_ref, &effectRef);
    if (which_hit->param_index == param::getID(param::kPreset, parameters)) {
        // Presets are written into the parameter array and need no effect reference: the user's choice is applied
        // even when the reference could not be had.
        err = ApplyPreset(in_data, effectRef, params, params[which_hit->param_index]->u.pd.value);
    }
    // The reference obtained from AEGP_GetNewEffectForEffect is disposed of here whenever one was
    // obtained.
    if (effectRef) suites.EffectSuite2()->AEGP_DisposeEffect(effectRef);
    return err;
}

PF_Err ApplyPreset(PF_InData*, AEGP_EffectRefH&, PF_ParamDef* params[], int item) {
    auto setPresetValue = [params](int32_t diskId, float value) -> PF_Err {
        // getID throws when the table has no row with this disk id.
        PF_ParamDef* entry = params[param::getID(diskId, parameters)];
        switch (entry->param_type) {
            case PF_Param_POPUP:
                entry->u.pd.value = static_cast<A_long>(value);
                break;
            case PF_Param_FLOAT_SLIDER:
                entry->u.fs_d.value = static_cast<double>(value);
                break;
            default:
                assert(!"setPresetValue: a preset names a control that is neither a popup nor a float slider");
#if QV_TARGET_WINDOWS
                QV_LOG_ERROR("Please implement this param type: " << entry->param_type);
#endif
                return PF_Err_UNRECOGNIZED_PARAM_TYPE;
        }
        // Marks the entry so that the host takes up its new value.
        entry->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
        return PF_Err_NONE;
    };

    // Item numbers are the popup's 1-based positions: items 3 to 6 have presets, while items 1 and
    // 2 are absent and return below with nothing changed.
    const std::map<int, PresetValues> presets(std::begin(kPresets), std::end(kPresets));
    const auto found = presets.find(item);
    if (found == presets.end()) return PF_Err_NONE;
    const PresetValues& preset = found->second;
    // The popup reset comes last, after every preset value has been written.
    const std::pair<int32_t, float> writes[] = {
        {param::kAdding, preset.adding},
        {param::kChromatic, preset.chromatic},
        {param::kIterations, preset.iterations},
        {param::kMultiplier, preset.multiplier},
        {param::kPower, preset.power},
        {param::kDisplace, preset.displacement},
        {param::kSecondDisplace, preset.secondDisplacement},
        {param::kPreset, 1.0f},  // back to "Choose Preset..."
    };
    PF_Err err = PF_Err_NONE;
    for (const auto& [diskId, value] : writes) {
        // After the first failing write the remaining writes are skipped, including the reset of
        // the popup.
        if (!err) err = setPresetValue(diskId, value);
    }
    return err;
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*) {
    PF_Err err = PF_Err_NONE;
    // Both checkbox values are read from this call's parameter array, so the panel follows the
    // values the host passed in now.
    const bool uniform = params[param::getID(param::kUniformDisplace, parameters)]->u.bd.value != 0;
    if (!err) {
        err = param::setName(in_data, out_data, params, param::getID(param::kDisplace, parameters),
                             uniform ? "Displace" : "X Displace");
    }
    if (!err) {
        // With Uniform Displace on, the first slider is named Displace and the second loses its
        // name.
        err = param::setName(in_data, out_data, params, param::getID(param::kSecondDisplace, parameters),
                             uniform ? "" : "Y Displace");
    }
    const bool alpha = params[param::getID(param::kOutputAlpha, parameters)]->u.bd.value != 0;
    // Shown states are sent whatever happened before; their failures are not reported.
    param::setDisabled(in_data, params, param::getID(param::kDisplace, parameters), alpha);
    // With uniform on and alpha off, Displace is enabled and the second slider disabled; with
    // alpha on, both are disabled along with the three controls in the loop below.
    param::setDisabled(in_data, params, param::getID(param::kSecondDisplace, parameters), uniform || alpha);
    for (const int32_t diskId : {param::kChromatic, param::kAdding, param::kUniformDisplace}) {
        param::setDisabled(in_data, params, param::getID(diskId, parameters), alpha);
    }
    return err;
}

PF_Err param::setName(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], int index, const char* name) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_ParamDef* entry = params[index];
    // The new name is written into the array's own entry before the panel is told to update.
    in_data->utils->ansi.strcpy(entry->name, name);
    entry->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    return suites.ParamUtilsSuite3()->PF_UpdateParamUI(in_data->effect_ref, index, entry);
}

PF_Err param::setDisabled(PF_InData* in_data, PF_ParamDef* params[], int index, PF_Boolean disabled) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // Works on a copy, so only the shown state changes and the array's own ui_flags stay as they
    // were.
    PF_ParamDef shown = *params[index];
    setBitFlag(PF_PUI_DISABLED, disabled != 0, &shown.ui_flags);
    return suites.ParamUtilsSuite3()->PF_UpdateParamUI(in_data->effect_ref, index, &shown);
}

void param::setBitFlag(int mask, bool on, int* flags) {
    // When on is true every bit of mask is set, otherwise every bit of mask is cleared; other bits
    // are left untouched.
    if (on) {
        *flags |= mask;
    } else {
        *flags &= ~mask;
    }
}
