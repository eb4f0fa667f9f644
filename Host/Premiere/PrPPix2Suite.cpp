// "Premiere PPix 2 Suite" 3: a frame's size in memory and its field order.
#include "PremiereSuites.h"

namespace host {
namespace {

// The size comes from the world through the device layer, not from the PPix bounds.
prSuiteError GetSize(PPixHand handle, size_t* outSize) {
    // The fault check precedes validation, so an injected fault wins even for a null handle or
    // destination.
    if (const prSuiteError err = injectedFault("PrSDKPPix2Suite", "GetSize")) return err;
    const PPix* frame = premiere().frames().find(handle);
    if (!frame || !outSize) return suiteError_InvalidParms;
    return suiteErrorOf(HostApplication::current().gpu().worlds().size(frame->world, outSize));
}

prSuiteError GetFieldOrder(PPixHand handle, prFieldType* outFieldType) {
    if (const prSuiteError err = injectedFault("PrSDKPPix2Suite", "GetFieldOrder")) return err;
    const PPix* frame = premiere().frames().find(handle);
    // The field order is read straight from what add recorded at creation.
    if (!frame || !outFieldType) return suiteError_InvalidParms;
    *outFieldType = frame->fieldType;
    return suiteError_NoError;
}

}  // namespace

void offerPrPPix2Suite(SuiteTable& table) {
    static const PrSDKPPix2Suite suite{GetSize, GetFieldOrder};
    table.offer(kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, &suite);
}

}  // namespace host
