#include "Suites.h"

namespace host {

void offerAllSuites(SuiteTable& table) {
    offerAnsiSuite(table);
}

}  // namespace host
