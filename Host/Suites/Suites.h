// Every suite the host offers, each in its own file; offerAllSuites is the one place that lists them.
#pragma once

#include "AEGP_Suites.h"
#include "AE_EffectSuites.h"
#include "SuiteTable.h"

namespace host {

void offerAllSuites(SuiteTable& table);

void offerAnsiSuite(SuiteTable& table);
void offerGPUDeviceSuite(SuiteTable& table);
void offerHandleSuite(SuiteTable& table);
void offerUtilitySuite(SuiteTable& table);
void offerPFInterfaceSuite(SuiteTable& table);
void offerEffectSuite(SuiteTable& table);
void offerPixelFormatSuite(SuiteTable& table);
void offerParamUtilsSuite(SuiteTable& table);
void offerWorldSuite(SuiteTable& table);
void offerCustomUISuite(SuiteTable& table);
void offerDrawbotDrawSuite(SuiteTable& table);
void offerDrawbotSupplierSuite(SuiteTable& table);
void offerDrawbotSurfaceSuite(SuiteTable& table);
void offerDrawbotPathSuite(SuiteTable& table);

// The ANSI text calls, shared by the utility callbacks of PF_InData and the ANSI suite. Every text they write
// goes into one of the effect interface's message-sized buffers, so they write at most that much.
A_long hostSprintf(A_char* buffer, const A_char* format, ...);
A_char* hostStrcpy(A_char* dest, const A_char* src);

}  // namespace host
