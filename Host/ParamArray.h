// The host's view of one effect instance's controls: a copy of every definition the effect added, in host index
// order (index 0 is the effect's input layer), with each control's current value, the name the panel shows and
// its UI flags. Each command hands the effect fresh copies; the host takes back only what it accepts.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "AE_Effect.h"

namespace host {

class ParamArray {
public:
    ParamArray();

    // add_param: index -1 (or the next index) appends a copy of the definition; any other index is refused with
    // PF_Err_INVALID_INDEX. Popup and checkbox texts are copied too.
    PF_Err add(PF_ParamIndex index, const PF_ParamDef& def);
    size_t size() const { return controls_.size(); }
    const PF_ParamDef& operator[](PF_ParamIndex index) const;

    // Lookups by the disk id a control was added with, or by the name the panel shows now; HostError when none.
    PF_ParamIndex indexOf(A_long diskId) const;
    PF_ParamIndex indexOfName(const std::string& name) const;

    // A control's value in the units the panel shows: popup item (from 1), checkbox 0 or 1, slider value, angle in
    // degrees. Setting a control without a value, or a value outside its range, throws HostError.
    double value(PF_ParamIndex index) const;
    // Sets a constant value (dropping any animation).
    void setValue(PF_ParamIndex index, double value);

    // Animation: keyframes at times in seconds, in the units of setValue. Between two keys a slider or an angle
    // moves linearly and a popup or checkbox keeps the earlier key's value; before the first and after the last
    // key the control holds that key's value. A control that cannot vary over time is not animated: HostError.
    struct Keyframe {
        double seconds;
        double value;
    };
    void animate(PF_ParamIndex index, std::vector<Keyframe> keys);
    // Whether the control takes keyframes: not when the effect added it with PF_ParamFlag_CANNOT_TIME_VARY.
    bool canVaryOverTime(PF_ParamIndex index) const;
    double valueAt(PF_ParamIndex index, double seconds) const;
    // A copy of the definition with the value the control has at that time, as a checkout at that time gives it.
    PF_ParamDef definitionAt(PF_ParamIndex index, double seconds) const;
    bool disabled(PF_ParamIndex index) const { return (*this)[index].ui_flags & PF_PUI_DISABLED; }
    std::string name(PF_ParamIndex index) const { return (*this)[index].name; }
    // The popup's item list as added, e.g. "One|Two".
    std::string popupItems(PF_ParamIndex index) const;
    // The same items one by one, item n (counting from 1, as popup values do) at n - 1.
    std::vector<std::string> popupItemList(PF_ParamIndex index) const;
    // An item that is the host's separator line in a popup, which is no choice.
    static bool isSeparator(const std::string& item) { return item == "(-"; }

    // The parameter array for one command: copies of every control with their change flags cleared. The pointers
    // stay valid until the next call.
    PF_ParamDef** forCommand();
    // Takes the values of the command's copies that the effect marked changed; returns their indices.
    std::vector<PF_ParamIndex> takeChangedValues();
    // PF_UpdateParamUI: the panel shows the definition's name and UI flags.
    PF_Err updateUI(PF_ParamIndex index, const PF_ParamDef& def);

private:
    struct Control {
        PF_ParamDef def;
        std::string texts;  // the popup's items or the checkbox's label, which `def` points into
        std::vector<Keyframe> keys;
    };
    const Control& control(PF_ParamIndex index) const;
    Control& control(PF_ParamIndex index);

    std::deque<Control> controls_;  // a deque: adding never moves the texts that definitions point into
    std::vector<PF_ParamDef> copies_;
    std::vector<PF_ParamDef*> copyPointers_;
};

}  // namespace host
