/*
 * Offers each Premiere suite to the table in turn; each offer function registers one static suite
 * record.
 */
#include "PremiereSuites.h"

namespace host {

void offerPremiereSuites(SuiteTable& table) {
    offerPrTimeSuite(table);
    offerPrPPixSuite(table);
    offerPrPPix2Suite(table);
    offerPrGPUDeviceSuite(table);
    offerPrVideoSegmentSuite(table);
    offerPrGPUImageProcessingSuite(table);
    offerPrMemoryManagerSuite(table);
    offerPFTransitionSuite(table);
}

}  // namespace host
