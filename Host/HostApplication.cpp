/*
 * Builds the single host object of the process and offers every suite when it starts. It gives the
 * effect a basic suite whose functions find the host through current(). Constructing a second host
 * while one runs throws.
 */
#include "HostApplication.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "Suites/Suites.h"

namespace host {
namespace {

// Set by the constructor and cleared by the destructor; current() throws while it is null.
HostApplication* running = nullptr;

SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    return HostApplication::current().suites().acquire(name, version, suite);
}
SPErr releaseSuite(const char* name, int32_t version) {
    return HostApplication::current().suites().release(name, version);
}
// A null name never compares equal, not even to another null.
int32_t isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
SPErr allocateBlock(size_t size, void** block) {
    *block = std::malloc(size);
    return *block ? kSPNoError : kSPSuiteNotFoundError;
}
SPErr freeBlock(void* block) {
    std::free(block);
    return kSPNoError;
}
SPErr reallocateBlock(void* block, size_t size, void** newBlock) {
    *newBlock = std::realloc(block, size);
    return *newBlock ? kSPNoError : kSPSuiteNotFoundError;
}

}  // namespace

HostApplication::HostApplication(HostMode mode)
    : mode_(mode), basicSuite_{acquireSuite, releaseSuite, isEqual, allocateBlock, freeBlock, reallocateBlock} {
    // This check comes before running is set, so a refused second host leaves the first one
    // current.
    if (running) throw std::logic_error("a host application is already running in this process");
    running = this;
    offerAllSuites(suites_);
}

HostApplication::~HostApplication() { running = nullptr; }

HostApplication& HostApplication::current() {
    if (!running) throw std::logic_error("no host application is running");
    return *running;
}

A_long HostApplication::applicationId() const {
    return mode_ == HostMode::Premiere ? PF_APPL_ID_PREMIERE : PF_APPL_ID_AFTER_EFFECTS;
}

}  // namespace host
