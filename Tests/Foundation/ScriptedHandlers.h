// Command handlers whose behaviour a test chooses, to exercise the effect's dispatch on its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AE_Effect.h"

namespace scripted {

struct Call {
    std::string handler;
    void* first = nullptr;   // the handler's third argument (parameter array, input world or extra record)
    void* second = nullptr;  // its fourth (output world or extra record)
    bool gpuFlag = false;
};

// What the next handler call does: return a code or throw; the calls made so far.
extern std::function<PF_Err()> behaviour;
extern std::vector<Call> calls;

void reset();

}  // namespace scripted
