// The host's Premiere Pro suites, each in its own file. Every function can be made to fail through the host's
// faults, under the name "<suite>::<function>", e.g. "PrSDKPPixSuite::GetRowBytes".
#pragma once

#include <string>

#include "HostApplication.h"
#include "PrSuites.h"
#include "SuiteTable.h"

namespace host {

void offerPremiereSuites(SuiteTable& table);

void offerPrTimeSuite(SuiteTable& table);
void offerPrPPixSuite(SuiteTable& table);
void offerPrPPix2Suite(SuiteTable& table);
void offerPrGPUDeviceSuite(SuiteTable& table);
void offerPrVideoSegmentSuite(SuiteTable& table);
void offerPrGPUImageProcessingSuite(SuiteTable& table);
void offerPrMemoryManagerSuite(SuiteTable& table);
void offerPFTransitionSuite(SuiteTable& table);

// The fault the host plays for a suite function's call, 0 when none.
inline prSuiteError injectedFault(const char* suite, const char* function) {
    return HostApplication::current().faults().next(std::string(suite) + "::" + function);
}

inline PremiereServices& premiere() { return HostApplication::current().premiere(); }

}  // namespace host
