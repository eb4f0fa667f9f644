// "Premiere Memory Manager Suite" 4: memory blocks of the host. An injected fault makes an allocation give null.
#include "PremiereSuites.h"

namespace host {
namespace {

PrMemoryPtr NewPtr(uint32_t inSize) {
    if (injectedFault("PrSDKMemoryManagerSuite", "NewPtr")) return nullptr;
    return premiere().memory().allocate(inSize, false);
}

PrMemoryPtr NewPtrClear(uint32_t inSize) {
    if (injectedFault("PrSDKMemoryManagerSuite", "NewPtrClear")) return nullptr;
    return premiere().memory().allocate(inSize, true);
}

uint32_t GetPtrSize(PrMemoryPtr inPtr) { return premiere().memory().size(inPtr); }

void PrDisposePtr(PrMemoryPtr inPtr) { premiere().memory().dispose(inPtr); }

}  // namespace

void offerPrMemoryManagerSuite(SuiteTable& table) {
    static const PrSDKMemoryManagerSuite suite{NewPtr, NewPtrClear, GetPtrSize, PrDisposePtr};
    table.offer(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, &suite);
}

}  // namespace host
