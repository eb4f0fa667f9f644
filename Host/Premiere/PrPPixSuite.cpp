// "Premiere PPix Suite" 1: a frame's layout, and its disposal.
#include "PremiereSuites.h"

namespace host {
namespace {

// Answers a question about a frame: after the call's fault, `answer` reads the frame into the caller's variable.
template <typename Answer>
prSuiteError ask(const char* function, PPixHand handle, bool hasDestination, Answer answer) {
    if (const prSuiteError err = injectedFault("PrSDKPPixSuite", function)) return err;
    const PPix* frame = premiere().frames().find(handle);
    // hasDestination lets each caller fold its own null checks into one flag; GetPixelAspectRatio
    // requires both out pointers.
    if (!frame || !hasDestination) return suiteError_InvalidParms;
    // answer returns nothing, so once the frame and destination pass, every getter here succeeds.
    answer(*frame);
    return suiteError_NoError;
}

// Dispose bypasses ask because it has no destination and forwards the frame table's own error.
prSuiteError Dispose(PPixHand handle) {
    if (const prSuiteError err = injectedFault("PrSDKPPixSuite", "Dispose")) return err;
    return premiere().frames().dispose(handle);
}

prSuiteError GetBounds(PPixHand handle, prRect* outBounds) {
    // The bounds are the rectangle recorded when the frame was added, with top and left always 0.
    return ask("GetBounds", handle, outBounds, [&](const PPix& frame) { *outBounds = frame.bounds; });
}

prSuiteError GetRowBytes(PPixHand handle, int32_t* outRowBytes) {
    // The row bytes are read from the world, so a stride chosen at creation shows here.
    return ask("GetRowBytes", handle, outRowBytes, [&](const PPix& frame) { *outRowBytes = frame.world->rowbytes; });
}

prSuiteError GetPixelAspectRatio(PPixHand handle, uint32_t* outNumerator, uint32_t* outDenominator) {
    return ask("GetPixelAspectRatio", handle, outNumerator && outDenominator, [&](const PPix& frame) {
        *outNumerator = frame.parNumerator;
        *outDenominator = frame.parDenominator;
    });
}

prSuiteError GetPixelFormat(PPixHand handle, PrPixelFormat* outPixelFormat) {
    return ask("GetPixelFormat", handle, outPixelFormat, [&](const PPix& frame) { *outPixelFormat = frame.format; });
}

}  // namespace

void offerPrPPixSuite(SuiteTable& table) {
    static const PrSDKPPixSuite suite{Dispose, GetBounds, GetRowBytes, GetPixelAspectRatio, GetPixelFormat};
    table.offer(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &suite);
}

}  // namespace host
