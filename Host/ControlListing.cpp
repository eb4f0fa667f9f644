/*
 * Turns each registered parameter into one text line. describeControls walks the parameters in
 * index order and tracks group depth for the indent, and what() writes the type-specific part
 * followed by any flags.
 */
#include "ControlListing.h"

#include <iomanip>
#include <sstream>

namespace host {
namespace {

// Fixed notation with exactly `decimals` digits after the point: 8.0 with 0 decimals gives "8",
// and 12.5 with 1 gives "12.5".
std::string number(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string popupChoices(const std::string& items) {
    std::string shown;
    // Spaces out the '|' separators, so "Low|High" reads "Low | High".
    for (char c : items) shown += c == '|' ? std::string(" | ") : std::string(1, c);
    return shown;
}

std::string what(const ParamArray& params, PF_ParamIndex index) {
    const PF_ParamDef& def = params[index];
    std::ostringstream text;
    switch (def.param_type) {
        case PF_Param_GROUP_START:
            text << "group";
            break;
        case PF_Param_NO_DATA:
            text << "custom control, " << def.ui_width << " x " << def.ui_height;
            break;
        case PF_Param_POPUP:
            text << "popup of " << def.u.pd.num_choices << ": " << popupChoices(params.popupItems(index))
                 << "; default " << def.u.pd.dephault;
            break;
        case PF_Param_CHECKBOX:
            text << "checkbox, default " << (def.u.bd.dephault ? "on" : "off");
            break;
        case PF_Param_FLOAT_SLIDER: {
            const PF_FloatSliderDef& slider = def.u.fs_d;
            const int decimals = slider.precision;
            const char* unit = slider.display_flags & PF_ValueDisplayFlag_PERCENT ? "%" : "";
            text << "float slider " << number(slider.valid_min, decimals) << " to " << number(slider.valid_max, decimals)
                 << unit << ", default " << number(slider.dephault, decimals) << unit;
            break;
        }
        case PF_Param_ANGLE:
            // The default is stored as 16.16 fixed point, so 5898240 / 65536 gives "90.0 degrees".
            text << "angle, default " << number(def.u.ad.dephault / 65536.0, 1) << " degrees";
            break;
        case PF_Param_LAYER:
            text << "layer";
            break;
        default:
            text << "parameter type " << def.param_type;
    }
    // Flags follow the type text in this fixed order, each added as "; ...".
    if (def.flags & PF_ParamFlag_SUPERVISE) text << "; supervised";
    if (def.flags & PF_ParamFlag_CANNOT_TIME_VARY) text << "; no keyframes";
    if (def.flags & PF_ParamFlag_START_COLLAPSED) text << "; starts collapsed";
    if (def.ui_flags & PF_PUI_DISABLED) text << "; disabled";
    return text.str();
}

}  // namespace

std::vector<std::string> describeControls(const ParamArray& params) {
    std::vector<std::string> lines;
    int depth = 0;
    // Starts at 1, so index 0 never gets a line.
    for (PF_ParamIndex index = 1; index < static_cast<PF_ParamIndex>(params.size()); ++index) {
        const PF_ParamDef& def = params[index];
        if (def.param_type == PF_Param_GROUP_END) {
            // A group end gets no line of its own. Clamping at 0 keeps the indent length 2 * depth
            // from going negative when an end has no matching start.
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        const std::string name = std::string(2 * depth, ' ') + (def.name[0] ? def.name : "(no name)");
        std::ostringstream line;
        // Names are padded to 22 columns; a longer name is not cut and pushes the description to
        // the right.
        line << std::setw(3) << index << std::setw(5) << def.uu.id << "  " << std::left << std::setw(22) << name
             << std::right << what(params, index);
        lines.push_back(line.str());
        // Depth rises after the group's line is written, so the group's title sits at the outer
        // depth and only its members are indented, two spaces per level.
        if (def.param_type == PF_Param_GROUP_START) ++depth;
    }
    return lines;
}

}  // namespace host
