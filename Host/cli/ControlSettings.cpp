/*
 * Turns the control names and values a user gives on the command line into changes to the effect's
 * parameters, made the way the panel makes them. applyPreset finds the chosen item in the Preset
 * popup and sends it as a user change. applySettings takes each setting in turn: controlNamed
 * finds the control by name, valueFor converts its text, and a "from:to" setting also puts
 * keyframes at firstSeconds and lastSeconds. The panel UI is refreshed after each change, and
 * controls are looked up again for the next setting. Every refusal is a UsageError that lists what
 * would have been accepted.
 */
#include "ControlSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "NumberText.h"
#include "ShownText.h"

namespace cli {
namespace {

using host::ParamArray;

std::string lower(std::string text) {
    // Goes through unsigned char so bytes above 127 never reach tolower as negative values; names
    // and words then match whatever their case.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string shown(double value) {
    std::ostringstream text;
    // Default stream formatting keeps up to six significant digits, so a range shows as "0.5" or
    // "20" rather than "20.000000".
    text << value;
    return text.str();
}

// The controls a user can set: those with a value and a name in the panel now.
std::vector<PF_ParamIndex> settableControls(const host::ParamArray& params) {
    std::vector<PF_ParamIndex> controls;
    // Starts at index 1, so index 0 is never offered as a settable control.
    for (size_t i = 1; i < params.size(); ++i) {
        const PF_ParamType type = params[PF_ParamIndex(i)].param_type;
        // Only these four types hold a value that a setting can give; every other type is left
        // out.
        const bool hasValue = type == PF_Param_POPUP || type == PF_Param_CHECKBOX || type == PF_Param_FLOAT_SLIDER ||
                              type == PF_Param_ANGLE;
        // A control with an empty name is neither settable nor listed in error messages.
        if (hasValue && !params.name(PF_ParamIndex(i)).empty()) controls.push_back(PF_ParamIndex(i));
    }
    return controls;
}

PF_ParamIndex controlNamed(const host::ParamArray& params, const std::string& name) {
    const std::vector<PF_ParamIndex> controls = settableControls(params);
    for (PF_ParamIndex index : controls) {
        // The first settable control whose name matches, ignoring case, wins when two share a
        // name.
        if (lower(params.name(index)) == lower(name)) return index;
    }
    std::string known;
    // Lists every settable name, comma-separated, so the error shows the user the names the panel
    // accepts.
    for (PF_ParamIndex index : controls) known += (known.empty() ? "" : ", ") + params.name(index);
    throw UsageError("no control is named " + host::quoted(name, '"') + "; the panel shows " + known);
}

// What the control takes, for messages: "a number from 1 to 20", "on or off", ...
std::string accepted(const host::ParamArray& params, PF_ParamIndex index) {
    const PF_ParamDef& def = params[index];
    switch (def.param_type) {
        case PF_Param_CHECKBOX:
            return "on or off";
        case PF_Param_ANGLE:
            return "an angle in degrees, above -32768 and below 32768";
        case PF_Param_POPUP: {
            std::string items, numbers;
            // Numbers are 1-based positions in the whole list, separators included: for items A,
            // separator, B the message reads "one of A, B (or its number: 1, 3)", the same
            // positions valueFor accepts.
            const std::vector<std::string> all = params.popupItemList(index);
            for (size_t item = 0; item < all.size(); ++item) {
                if (ParamArray::isSeparator(all[item])) continue;
                items += (items.empty() ? "" : ", ") + all[item];
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(item + 1);
            }
            return "one of " + items + " (or its number: " + numbers + ")";
        }
        default:
            // Only float sliders reach this for controls found by controlNamed; the range shown is
            // the slider's valid range.
            return "a number from " + shown(def.u.fs_d.valid_min) + " to " + shown(def.u.fs_d.valid_max);
    }
}

// The value a text gives the control, in the units of the panel; throws when the control does not take it.
double valueFor(const host::ParamArray& params, PF_ParamIndex index, const std::string& text) {
    const PF_ParamDef& def = params[index];
    // The message is built only when a text is refused, so accepted() runs only on failure.
    auto refuse = [&] {
        return UsageError("\"" + params.name(index) + "\" takes " + accepted(params, index) + ", not " +
                          host::quoted(text, '"'));
    };
    if (def.param_type == PF_Param_CHECKBOX) {
        const std::string word = lower(text);
        // Case is ignored; any other text, including a number such as 2, is refused.
        if (word == "on" || word == "true" || word == "1") return 1;
        if (word == "off" || word == "false" || word == "0") return 0;
        throw refuse();
    }
    const std::vector<std::string> items = params.popupItemList(index);
    if (def.param_type == PF_Param_POPUP) {
        for (size_t item = 0; item < items.size(); ++item) {
            // Item names are tried before numbers, so an item named "2" is chosen by that text
            // even when it is not at position 2.
            if (!ParamArray::isSeparator(items[item]) && lower(items[item]) == lower(text)) return double(item + 1);
        }
    }
    const std::optional<double> number = readNumber(text);
    // Text that readNumber cannot read is refused for every remaining type.
    if (!number) throw refuse();
    const double value = *number;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            // Both ends of the slider's valid range are accepted.
            if (value < def.u.fs_d.valid_min || value > def.u.fs_d.valid_max) throw refuse();
            break;
        case PF_Param_ANGLE:
            // Written as a negated comparison so that a NaN is refused as well.
            if (!(std::fabs(value) < 32768.0)) throw refuse();
            break;
        case PF_Param_POPUP:
            // For a popup with A, separator, B and num_choices 3, "2.5", "0" and "4" are refused
            // here, and "2" is refused below because item 2 is a separator.
            if (!isWhole(value) || value < 1 || value > def.u.pd.num_choices) throw refuse();
            // The size check keeps the index inside the list when num_choices is larger than the
            // list.
            if (size_t(value) <= items.size() && ParamArray::isSeparator(items[size_t(value) - 1])) throw refuse();
            break;
        default:
            break;
    }
    return value;
}

}  // namespace

void applyPreset(PluginSession& session, const std::string& preset) {
    host::EffectInstance& effect = session.effect();
    // The popup is found by the exact name "Preset".
    const PF_ParamIndex popup = effect.params().indexOfName("Preset");
    const std::vector<std::string> items = effect.params().popupItemList(popup);
    // The popup's default item is its heading, shown while no preset is chosen; the other items but separators are
    // the presets.
    const size_t heading = size_t(effect.params()[popup].u.pd.dephault) - 1;
    std::string presets;
    for (size_t item = 0; item < items.size(); ++item) {
        if (item == heading || ParamArray::isSeparator(items[item])) continue;
        if (lower(items[item]) == lower(preset)) {
            // The 1-based position is sent, then the UI is refreshed, in the same order the panel
            // uses.
            session.check(PF_Cmd_USER_CHANGED_PARAM, effect.userChangesParam(popup, double(item + 1)));
            session.check(PF_Cmd_UPDATE_PARAMS_UI, effect.updateParamsUI());
            return;
        }
        presets += (presets.empty() ? "" : ", ") + items[item];
    }
    throw UsageError("no preset is named " + host::quoted(preset, '"') + "; the presets are " + presets);
}

void applySettings(PluginSession& session, const std::vector<ControlSetting>& settings, double firstSeconds,
                   double lastSeconds) {
    host::EffectInstance& effect = session.effect();
    for (const ControlSetting& setting : settings) {
        // Taken afresh for each setting, so each lookup sees the controls as the previous update
        // left them.
        host::ParamArray& params = effect.params();
        const PF_ParamIndex index = controlNamed(params, setting.name);
        // Checked before any value is read, so asking to animate a control that cannot vary over
        // time is reported even when both values are valid.
        if (setting.to && !params.canVaryOverTime(index)) {
            throw UsageError("\"" + params.name(index) + "\" has no keyframes and cannot be animated: it takes one " +
                             "value, not " + host::quoted(setting.from + ":" + *setting.to, '"'));
        }
        const double from = valueFor(params, index, setting.from);
        // The starting value is sent as a user change before keyframes are added.
        session.check(PF_Cmd_USER_CHANGED_PARAM, effect.userChangesParam(index, from));
        if (setting.to) {
            const double to = valueFor(params, index, *setting.to);
            // Two keyframes: the from value at firstSeconds and the to value at lastSeconds.
            params.animate(index, {{firstSeconds, from}, {lastSeconds, to}});
        }
        session.check(PF_Cmd_UPDATE_PARAMS_UI, effect.updateParamsUI());
    }
}

}  // namespace cli
