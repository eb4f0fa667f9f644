// "PF Effect Custom UI Suite" 1: the drawing reference of an event's context. PF_GetDrawingReference can be made
// to fail through the host's faults, under the name "PF_EffectCustomUISuite1::PF_GetDrawingReference".
#include "Drawing/Drawing.h"
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

PF_Err GetDrawingReference(PF_ContextH context, DRAWBOT_DrawRef* reference) {
    if (const PF_Err err =
            HostApplication::current().faults().next("PF_EffectCustomUISuite1::PF_GetDrawingReference")) {
        return err;
    }
    const Drawing* drawing = Drawing::ofContext(context);
    if (!drawing || !reference) return PF_Err_BAD_CALLBACK_PARAM;
    *reference = drawing->reference();
    return PF_Err_NONE;
}

}  // namespace

void offerCustomUISuite(SuiteTable& table) {
    static const PF_EffectCustomUISuite1 suite{GetDrawingReference};
    table.offer(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, &suite);
}

}  // namespace host
