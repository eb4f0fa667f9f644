// Faults to inject into the host's callbacks and suite functions: the named call answers a chosen error code,
// from its n-th call on (counting from 1), for a number of calls or for good.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "AE_Effect.h"

namespace host {

class Faults {
public:
    void fail(const std::string& call, PF_Err code, int fromCall = 1, int times = -1);
    void clear();
    // Counts a call and gives the error it must answer, 0 when none.
    PF_Err next(const std::string& call);
    int calls(const std::string& call) const;

private:
    struct Plan {
        PF_Err code;
        int fromCall;
        int times;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Plan> plans_;
    std::map<std::string, int> counts_;
};

}  // namespace host
