// The host's suites, offered by name and version through the basic suite. A suite can be withheld to play a host
// that lacks it; acquisitions are counted so that a test can see every suite given back.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "SPBasic.h"

namespace host {

class SuiteTable {
public:
    void offer(const std::string& name, int32_t version, const void* suite);
    void withhold(const std::string& name, int32_t version);
    void restore(const std::string& name, int32_t version);
    void restoreAll();

    SPErr acquire(const char* name, int32_t version, const void** suite);
    SPErr release(const char* name, int32_t version);

    // Acquisitions of all suites that have not been released.
    long outstanding() const;
    // How often a suite has been acquired.
    long acquisitions(const std::string& name, int32_t version) const;

private:
    using Key = std::pair<std::string, int32_t>;
    mutable std::mutex mutex_;
    std::map<Key, const void*> suites_;
    std::set<Key> withheld_;
    std::map<Key, long> held_;
    std::map<Key, long> acquired_;
};

}  // namespace host
