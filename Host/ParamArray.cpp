/*
 * Keeps every control of one effect instance in a deque, with slot 0 a zeroed layer definition,
 * and answers add_param, value reads and writes, keyframe animation and the per-command parameter
 * array. Values cross in panel units. writeValue checks the range before it stores into a
 * definition, and animate runs each key through it on a scratch copy. forCommand hands the effect
 * copies with their change flags cleared. takeChangedValues then copies back only the values of
 * the four valued types whose copies the effect flagged.
 */
#include "ParamArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "HostError.h"

namespace host {

// Zeroing leaves the layer slot with an empty name and clear flags. Lookups by id or name start at
// 1, so this slot is never matched.
ParamArray::ParamArray() {
    Control& layer = controls_.emplace_back();
    std::memset(&layer.def, 0, sizeof(layer.def));
    layer.def.param_type = PF_Param_LAYER;
}

PF_Err ParamArray::add(PF_ParamIndex index, const PF_ParamDef& def) {
    // Only appending is accepted: with three controls, index 3 or -1 appends, while index 2
    // returns PF_Err_INVALID_INDEX.
    if (index != -1 && index != static_cast<PF_ParamIndex>(controls_.size())) return PF_Err_INVALID_INDEX;
    Control& added = controls_.emplace_back(Control{def, "", {}});
    // Terminates the name even when the effect filled the whole array.
    added.def.name[sizeof(added.def.name) - 1] = '\0';
    if (def.param_type == PF_Param_POPUP && def.u.pd.u.namesptr) {
        // Points the definition at this control's own copy of the text, so the pointer no longer
        // depends on the effect's string.
        added.texts = def.u.pd.u.namesptr;
        added.def.u.pd.u.namesptr = added.texts.c_str();
    } else if (def.param_type == PF_Param_CHECKBOX && def.u.bd.u.nameptr) {
        added.texts = def.u.bd.u.nameptr;
        added.def.u.bd.u.nameptr = added.texts.c_str();
    }
    return PF_Err_NONE;
}

const ParamArray::Control& ParamArray::control(PF_ParamIndex index) const {
    if (index < 0 || static_cast<size_t>(index) >= controls_.size()) {
        throw HostError("no parameter at index " + std::to_string(index));
    }
    return controls_[static_cast<size_t>(index)];
}

ParamArray::Control& ParamArray::control(PF_ParamIndex index) {
    // Reuses the bounds check of the const overload; because this object is non-const, the
    // returned control may be written.
    return const_cast<Control&>(static_cast<const ParamArray*>(this)->control(index));
}

const PF_ParamDef& ParamArray::operator[](PF_ParamIndex index) const { return control(index).def; }

PF_ParamIndex ParamArray::indexOf(A_long diskId) const {
    for (size_t i = 1; i < controls_.size(); ++i) {
        // A linear search that returns the first control with that id.
        if (controls_[i].def.uu.id == diskId) return static_cast<PF_ParamIndex>(i);
    }
    throw HostError("no control with disk id " + std::to_string(diskId));
}

PF_ParamIndex ParamArray::indexOfName(const std::string& name) const {
    for (size_t i = 1; i < controls_.size(); ++i) {
        const PF_ParamDef& def = controls_[i].def;
        if (def.param_type != PF_Param_GROUP_END && name == def.name) return static_cast<PF_ParamIndex>(i);
    }
    throw HostError("no control named \"" + name + "\"");
}

std::string ParamArray::popupItems(PF_ParamIndex index) const {
    const Control& c = control(index);
    return c.def.param_type == PF_Param_POPUP ? c.texts : "";
}

std::vector<std::string> ParamArray::popupItemList(PF_ParamIndex index) const {
    std::vector<std::string> items;
    std::stringstream stream(popupItems(index));
    // Splits on '|': "One|Two" gives {"One", "Two"}, and the empty text of a non-popup gives no
    // items.
    for (std::string item; std::getline(stream, item, '|');) items.push_back(item);
    return items;
}

namespace {

HostError withoutValue(const PF_ParamDef& def) {
    return HostError(std::string("the parameter \"") + def.name + "\" has no value");
}

HostError outOfRange(const PF_ParamDef& def, double value, double low, double high) {
    std::ostringstream text;
    text << "the value " << value << " is not one of \"" << def.name << "\" (" << low << " to " << high << ")";
    return HostError(text.str());
}

bool whole(double value) { return value == std::floor(value); }

}  // namespace

double ParamArray::value(PF_ParamIndex index) const {
    const PF_ParamDef& def = control(index).def;
    switch (def.param_type) {
        case PF_Param_POPUP:
            return def.u.pd.value;
        case PF_Param_CHECKBOX:
            return def.u.bd.value;
        case PF_Param_FLOAT_SLIDER:
            return def.u.fs_d.value;
        case PF_Param_ANGLE:
            // Angles are stored as 16.16 fixed point, so a stored 5898240 reads as 90 degrees.
            return def.u.ad.value / 65536.0;
        default:
            throw withoutValue(def);
    }
}

namespace {

// Writes a value in the units the panel shows into a definition; throws when it has none or it is out of range.
void writeValue(PF_ParamDef& def, double value) {
    switch (def.param_type) {
        case PF_Param_POPUP:
            // Popup values count from 1: with 3 choices, 2 is accepted, while 0, 4 or 2.5 throw.
            if (!whole(value) || value < 1 || value > def.u.pd.num_choices) {
                throw outOfRange(def, value, 1, def.u.pd.num_choices);
            }
            def.u.pd.value = static_cast<A_long>(value);
            return;
        case PF_Param_CHECKBOX:
            if (value != 0 && value != 1) throw outOfRange(def, value, 0, 1);
            def.u.bd.value = static_cast<A_long>(value);
            return;
        case PF_Param_FLOAT_SLIDER:
            // The negated form also refuses NaN, which fails both comparisons.
            if (!(value >= def.u.fs_d.valid_min && value <= def.u.fs_d.valid_max)) {
                throw outOfRange(def, value, def.u.fs_d.valid_min, def.u.fs_d.valid_max);
            }
            def.u.fs_d.value = value;
            return;
        case PF_Param_ANGLE:
            // 16.16 fixed point holds angles of less than 32768 degrees either way.
            if (!(std::fabs(value) < 32768.0)) throw outOfRange(def, value, -32768, 32768);
            // Rounds to the nearest 1/65536 degree: 45.5 becomes 2981888.
            def.u.ad.value = static_cast<PF_Fixed>(std::llround(value * 65536.0));
            return;
        default:
            throw withoutValue(def);
    }
}

}  // namespace

void ParamArray::setValue(PF_ParamIndex index, double value) {
    writeValue(control(index).def, value);
    // Clearing the keys makes the new value hold at every time.
    control(index).keys.clear();
}

bool ParamArray::canVaryOverTime(PF_ParamIndex index) const {
    return !(control(index).def.flags & PF_ParamFlag_CANNOT_TIME_VARY);
}

void ParamArray::animate(PF_ParamIndex index, std::vector<Keyframe> keys) {
    if (keys.empty()) throw HostError("an animation needs at least one keyframe");
    if (!canVaryOverTime(index)) {
        throw HostError(std::string("the parameter \"") + control(index).def.name + "\" cannot vary over time");
    }
    // valueAt's binary search needs the keys in time order; std::sort sets no order among keys at
    // equal times.
    std::sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.seconds < b.seconds; });
    // Every key is checked on a scratch copy, so one out-of-range key throws before the control or
    // its keys change.
    PF_ParamDef check = control(index).def;
    for (const Keyframe& key : keys) writeValue(check, key.value);
    control(index).keys = std::move(keys);
}

double ParamArray::valueAt(PF_ParamIndex index, double seconds) const {
    const std::vector<Keyframe>& keys = control(index).keys;
    if (keys.empty()) return value(index);
    if (seconds <= keys.front().seconds) return keys.front().value;
    if (seconds >= keys.back().seconds) return keys.back().value;
    // upper_bound finds the first key later than `seconds`, and the two checks above keep it from
    // being the first key or the end. So b is strictly later than a and the division is never by
    // zero. Keys at 0 s (0) and 2 s (10) give, at 0.5 s, along 0.25 and value 2.5.
    const auto next = std::upper_bound(keys.begin(), keys.end(), seconds,
                                       [](double t, const Keyframe& key) { return t < key.seconds; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const double along = (seconds - a.seconds) / (b.seconds - a.seconds);
    double value = a.value + (b.value - a.value) * along;
    // Discrete controls hold the earlier key's value until the next key.
    const PF_ParamType type = control(index).def.param_type;
    if (type == PF_Param_POPUP || type == PF_Param_CHECKBOX) value = a.value;
    return value;
}

PF_ParamDef ParamArray::definitionAt(PF_ParamIndex index, double seconds) const {
    PF_ParamDef def = control(index).def;
    // Only animated controls are rewritten. The value at that time goes through writeValue again,
    // which rounds angles back to fixed point.
    if (!control(index).keys.empty()) writeValue(def, valueAt(index, seconds));
    return def;
}

PF_ParamDef** ParamArray::forCommand() {
    // Both vectors are rebuilt on each call. copyPointers_ is filled only after copies_ has
    // stopped growing, because growth moves the copies.
    copies_.clear();
    copyPointers_.clear();
    for (const Control& c : controls_) {
        copies_.push_back(c.def);
        copies_.back().uu.change_flags = PF_ChangeFlag_NONE;
    }
    for (PF_ParamDef& copy : copies_) copyPointers_.push_back(&copy);
    return copyPointers_.data();
}

std::vector<PF_ParamIndex> ParamArray::takeChangedValues() {
    std::vector<PF_ParamIndex> taken;
    // Walks only the indices present in both the command's copies and the controls.
    for (size_t i = 0; i < copies_.size() && i < controls_.size(); ++i) {
        const PF_ParamDef& copy = copies_[i];
        if (!(copy.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE)) continue;
        PF_ParamDef& def = controls_[i].def;
        switch (def.param_type) {
            case PF_Param_POPUP:
                def.u.pd.value = copy.u.pd.value;
                break;
            case PF_Param_CHECKBOX:
                def.u.bd.value = copy.u.bd.value;
                break;
            case PF_Param_FLOAT_SLIDER:
                def.u.fs_d.value = copy.u.fs_d.value;
                break;
            case PF_Param_ANGLE:
                def.u.ad.value = copy.u.ad.value;
                break;
            default:
                // Other types are neither taken nor reported, even when they are flagged.
                continue;
        }
        taken.push_back(static_cast<PF_ParamIndex>(i));
    }
    return taken;
}

PF_Err ParamArray::updateUI(PF_ParamIndex index, const PF_ParamDef& def) {
    if (index < 0 || static_cast<size_t>(index) >= controls_.size()) return PF_Err_INVALID_INDEX;
    PF_ParamDef& shown = controls_[static_cast<size_t>(index)].def;
    // Only the name and UI flags are taken; the value is never touched, and a definition of
    // another type returns PF_Err_BAD_CALLBACK_PARAM.
    if (def.param_type != shown.param_type) return PF_Err_BAD_CALLBACK_PARAM;
    std::memcpy(shown.name, def.name, sizeof(shown.name));
    shown.name[sizeof(shown.name) - 1] = '\0';
    shown.ui_flags = def.ui_flags;
    return PF_Err_NONE;
}

}  // namespace host
