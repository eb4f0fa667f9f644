#include "SuiteTable.h"

namespace host {

void SuiteTable::offer(const std::string& name, int32_t version, const void* suite) {
    std::lock_guard<std::mutex> lock(mutex);
    suites[{name, version}] = suite;
}

void SuiteTable::withhold(const std::string& name, int32_t version) {
    std::lock_guard<std::mutex> lock(mutex);
    withheld.insert({name, version});
}

void SuiteTable::restore(const std::string& name, int32_t version) {
    std::lock_guard<std::mutex> lock(mutex);
    withheld.erase({name, version});
}

void SuiteTable::restoreAll() {
    std::lock_guard<std::mutex> lock(mutex);
    withheld.clear();
}

SPErr SuiteTable::acquire(const char* name, int32_t version, const void** suite) {
    if (!name || !suite) return kSPSuiteNotFoundError;
    std::lock_guard<std::mutex> lock(mutex);
    const Key key{name, version};
    const auto found = suites.find(key);
    if (found == suites.end() || withheld.count(key)) {
        *suite = nullptr;
        return kSPSuiteNotFoundError;
    }
    *suite = found->second;
    ++held[key];
    ++acquired[key];
    return kSPNoError;
}

SPErr SuiteTable::release(const char* name, int32_t version) {
    if (!name) return kSPSuiteNotFoundError;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = held.find({name, version});
    if (found == held.end() || found->second == 0) return kSPSuiteNotFoundError;
    --found->second;
    return kSPNoError;
}

long SuiteTable::outstanding() const {
    std::lock_guard<std::mutex> lock(mutex);
    long total = 0;
    for (const auto& [key, count] : held) total += count;
    return total;
}

long SuiteTable::acquisitions(const std::string& name, int32_t version) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = acquired.find({name, version});
    return found == acquired.end() ? 0 : found->second;
}

}  // namespace host
