// "DRAWBOT Draw Suite" 1: the supplier and the surface behind a drawing reference. Each function can be made to
// fail through the host's faults, under the name "DRAWBOT_DrawbotSuite1::<function>".
#include "Drawing/Drawing.h"
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

PF_Err injected(const char* function) {
    return HostApplication::current().faults().next(std::string("DRAWBOT_DrawbotSuite1::") + function);
}

PF_Err GetSupplier(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier) {
    if (const PF_Err err = injected("GetSupplier")) return err;
    const Drawing* drawing = Drawing::holding(draw);
    if (!drawing || draw != drawing->reference() || !supplier) return PF_Err_BAD_CALLBACK_PARAM;
    *supplier = drawing->supplier();
    return PF_Err_NONE;
}

PF_Err GetSurface(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface) {
    if (const PF_Err err = injected("GetSurface")) return err;
    const Drawing* drawing = Drawing::holding(draw);
    if (!drawing || draw != drawing->reference() || !surface) return PF_Err_BAD_CALLBACK_PARAM;
    *surface = drawing->surface();
    return PF_Err_NONE;
}

}  // namespace

void offerDrawbotDrawSuite(SuiteTable& table) {
    static const DRAWBOT_DrawbotSuite1 suite{GetSupplier, GetSurface};
    table.offer(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &suite);
}

}  // namespace host
