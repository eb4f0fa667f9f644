// "DRAWBOT Path Suite" 1: rectangles added to a path. AddRect can be made to fail through the host's faults,
// under the name "DRAWBOT_PathSuite1::AddRect".
#include "Drawing/Drawing.h"
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

PF_Err AddRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect) {
    if (const PF_Err err = HostApplication::current().faults().next("DRAWBOT_PathSuite1::AddRect")) return err;
    Drawing* drawing = Drawing::holding(path);
    if (!drawing || !rect || !drawing->addRect(path, *rect)) return PF_Err_BAD_CALLBACK_PARAM;
    return PF_Err_NONE;
}

}  // namespace

void offerDrawbotPathSuite(SuiteTable& table) {
    static const DRAWBOT_PathSuite1 suite{AddRect};
    table.offer(kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, &suite);
}

}  // namespace host
