#include "Suites.h"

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
    offerCustomUISuite(table);
    offerDrawbotDrawSuite(table);
    offerDrawbotSupplierSuite(table);
    offerDrawbotSurfaceSuite(table);
    offerDrawbotPathSuite(table);
}

}  // namespace host
