#include "Suites.h"

#include "Premiere/PremiereSuites.h"

namespace host {

void offerAllSuites(SuiteTable& table) {
    offerAnsiSuite(table);
    offerGPUDeviceSuite(table);
    offerHandleSuite(table);
    offerUtilitySuite(table);
    offerPFInterfaceSuite(table);
    offerEffectSuite(table);
    offerPixelFormatSuite(table);
    offerParamUtilsSuite(table);
    offerWorldSuite(table);
    offerPremiereSuites(table);
}

}  // namespace host
