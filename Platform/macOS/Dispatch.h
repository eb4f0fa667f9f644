// Grand Central Dispatch as the macOS form uses it: the global concurrent queues and apply, which runs a
// function for every index concurrently and returns when all of them have run.
#pragma once

#include <cstddef>

struct QvDispatchQueue;
typedef QvDispatchQueue* dispatch_queue_t;

constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;

extern "C" {
dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags);
void dispatch_apply_f(size_t iterations, dispatch_queue_t queue, void* context, void (*work)(void* context, size_t index));
}
