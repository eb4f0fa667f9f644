/*
 * Keeps suites under (name, version) keys behind one mutex. offer registers or replaces a suite,
 * and withhold and restore hide or show a key without forgetting its suite. acquire hands a suite
 * out and counts it in held_ and in acquired_, while release takes one off held_ only.
 */
#include "SuiteTable.h"

namespace host {

void SuiteTable::offer(const std::string& name, int32_t version, const void* suite) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Offering a key again replaces the pointer and leaves its withholding and counts as they
    // were.
    suites_[{name, version}] = suite;
}

void SuiteTable::withhold(const std::string& name, int32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    withheld_.insert({name, version});
}

void SuiteTable::restore(const std::string& name, int32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    withheld_.erase({name, version});
}

void SuiteTable::restoreAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    withheld_.clear();
}

SPErr SuiteTable::acquire(const char* name, int32_t version, const void** suite) {
    // These argument checks run before the lock is taken; with a null out-pointer nothing is
    // written.
    if (!name || !suite) return kSPSuiteNotFoundError;
    std::lock_guard<std::mutex> lock(mutex_);
    const Key key{name, version};
    const auto found = suites_.find(key);
    // A withheld suite answers exactly as if it had never been offered, and the caller's pointer
    // is set to null.
    if (found == suites_.end() || withheld_.count(key)) {
        *suite = nullptr;
        return kSPSuiteNotFoundError;
    }
    *suite = found->second;
    ++held_[key];
    ++acquired_[key];
    return kSPNoError;
}

SPErr SuiteTable::release(const char* name, int32_t version) {
    if (!name) return kSPSuiteNotFoundError;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = held_.find({name, version});
    // A release with no matching acquire fails instead of counting below zero, so outstanding
    // never goes negative.
    if (found == held_.end() || found->second == 0) return kSPSuiteNotFoundError;
    --found->second;
    return kSPNoError;
}

long SuiteTable::outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    long total = 0;
    for (const auto& [key, count] : held_) total += count;
    return total;
}

long SuiteTable::acquisitions(const std::string& name, int32_t version) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = acquired_.find({name, version});
    return found == acquired_.end() ? 0 : found->second;
}

}  // namespace host
