/*
 * Registers every suite in one table, with the Premiere suites last. Because offer replaces any
 * entry with the same name and version, a later offer wins over an earlier one.
 */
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
    offerCustomUISuite(table);
    offerDrawbotDrawSuite(table);
    offerDrawbotSupplierSuite(table);
    offerDrawbotSurfaceSuite(table);
    offerDrawbotPathSuite(table);
    offerPremiereSuites(table);
}

}  // namespace host
