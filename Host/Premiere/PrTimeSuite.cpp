// "Premiere Time Suite" 1: the tick rate of every PrTime.
#include "PremiereSuites.h"

namespace host {
namespace {

prSuiteError GetTicksPerSecond(PrTime* outTicksPerSec) {
    if (const prSuiteError err = injectedFault("PrSDKTimeSuite", "GetTicksPerSecond")) return err;
    if (!outTicksPerSec) return suiteError_InvalidParms;
    *outTicksPerSec = kTicksPerSecond;
    return suiteError_NoError;
}

// Ticks per frame are kTicksPerSecond times the denominator over the numerator, computed in 128
// bits so the product cannot overflow; for 30000/1001 that is 254016000000 x 1001 / 30000 =
// 8475667200.
prSuiteError GetTicksPerVideoFrame(uint32_t numerator, uint32_t denominator, PrTime* outTicksPerFrame) {
    if (const prSuiteError err = injectedFault("PrSDKTimeSuite", "GetTicksPerVideoFrame")) return err;
    // A zero numerator would divide by zero; a zero denominator passes and gives 0 ticks.
    if (!outTicksPerFrame || numerator == 0) return suiteError_InvalidParms;
    *outTicksPerFrame = static_cast<PrTime>(static_cast<__int128>(kTicksPerSecond) * denominator / numerator);
    return suiteError_NoError;
}

}  // namespace

void offerPrTimeSuite(SuiteTable& table) {
    static const PrSDKTimeSuite suite{GetTicksPerSecond, GetTicksPerVideoFrame};
    table.offer(kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, &suite);
}

}  // namespace host
