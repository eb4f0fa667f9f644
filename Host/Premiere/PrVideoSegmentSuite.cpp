// "MediaCore Video Segment Suite" 9: the effect's parameters on a node, at a time in ticks.
#include "PremiereSuites.h"

namespace host {
namespace {

prSuiteError GetParamCount(int32_t inNodeID, int32_t* outParamCount) {
    if (const prSuiteError err = injectedFault("PrSDKVideoSegmentSuite", "GetParamCount")) return err;
    return premiere().nodes().count(inNodeID, outParamCount);
}

prSuiteError GetParam(int32_t inNodeID, int32_t inIndex, PrTime inTime, PrParam* outParam) {
    if (const prSuiteError err = injectedFault("PrSDKVideoSegmentSuite", "GetParam")) return err;
    const double seconds = static_cast<double>(inTime) / static_cast<double>(kTicksPerSecond);
    return premiere().nodes().value(inNodeID, inIndex, seconds, outParam);
}

}  // namespace

void offerPrVideoSegmentSuite(SuiteTable& table) {
    static const PrSDKVideoSegmentSuite suite{GetParamCount, GetParam};
    table.offer(kPrSDKVideoSegmentSuite, kPrSDKVideoSegmentSuiteVersion, &suite);
}

}  // namespace host
