#include "Suites.h"

namespace host {

void offerAllSuites(SuiteTable& table) {
    offerAnsiSuite(table);
    offerGPUDeviceSuite(table);
}

}  // namespace host
