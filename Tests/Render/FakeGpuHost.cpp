/*
 * Stands in for the After Effects host in GPU render tests. Its basic suite hands out only the GPU
 * device suite, whose functions record device queries and created and disposed worlds, and can
 * return an error injected by function name. One host exists at a time: the suite functions reach
 * it through a file-level pointer that the constructor sets and the destructor clears. Each world
 * it makes gets a probe device buffer, sized to hold at least the probe record.
 */
#include "FakeGpuHost.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "DispatchProbeLayout.h"

namespace {

// The host the suite functions act on; null while no host exists.
FakeGpuHost* running = nullptr;

PF_Err GetDeviceCount(PF_ProgPtr, A_u_long* count) {
    *count = 1;
    return FakeGpuHost::current().injected("GetDeviceCount");
}

// The query is counted even when a fault is injected, and info is zeroed first so a failing call
// leaves no stale fields.
PF_Err GetDeviceInfo(PF_ProgPtr, A_u_long, PF_GPUDeviceInfo* info) {
    FakeGpuHost& host = FakeGpuHost::current();
    ++host.deviceQueries;
    *info = PF_GPUDeviceInfo{};
    if (const PF_Err err = host.injected("GetDeviceInfo")) return err;
    *info = host.deviceInfo();
    return PF_Err_NONE;
}

// Created worlds have packed rows of four floats per pixel, so a width of 1940 gives 31040 row
// bytes.
PF_Err CreateGPUWorld(PF_ProgPtr, A_u_long device, A_long width, A_long height, PF_RationalScale pixelAspectRatio,
                      PF_Field field, PF_PixelFormat format, PF_Boolean clear, PF_EffectWorld** world) {
    FakeGpuHost& host = FakeGpuHost::current();
    *world = nullptr;
    if (const PF_Err err = host.injected("CreateGPUWorld")) return err;
    *world = host.world(width, height, width * A_long(4 * sizeof(float)));
    (*world)->pix_aspect_ratio = pixelAspectRatio;
    host.created.push_back({device, width, height, pixelAspectRatio, field, format, clear, *world});
    return PF_Err_NONE;
}

// The world is recorded before the injected result, so a failing dispose still counts as disposed.
PF_Err DisposeGPUWorld(PF_ProgPtr, PF_EffectWorld* world) {
    FakeGpuHost& host = FakeGpuHost::current();
    host.disposed.push_back(world);
    return host.injected("DisposeGPUWorld");
}

PF_Err GetGPUWorldData(PF_ProgPtr, PF_EffectWorld* world, void** pixels) {
    FakeGpuHost& host = FakeGpuHost::current();
    *pixels = nullptr;
    if (const PF_Err err = host.injected("GetGPUWorldData")) return err;
    *pixels = host.memoryOf(world);
    // A world this host did not make has no buffer and gets a callback error.
    return *pixels ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err GetGPUWorldSize(PF_ProgPtr, PF_EffectWorld* world, size_t* bytes) {
    *bytes = size_t(world->rowbytes) * size_t(world->height);
    return FakeGpuHost::current().injected("GetGPUWorldSize");
}

PF_Err GetGPUWorldDeviceIndex(PF_ProgPtr, PF_EffectWorld*, A_u_long* device) {
    *device = 0;
    return FakeGpuHost::current().injected("GetGPUWorldDeviceIndex");
}

const PF_GPUDeviceSuite1 kGpuDeviceSuite{GetDeviceCount,  GetDeviceInfo,   CreateGPUWorld,        DisposeGPUWorld,
                                         GetGPUWorldData, GetGPUWorldSize, GetGPUWorldDeviceIndex};

// Every other suite name or version is not found. Each successful acquire raises suitesHeld and
// each release lowers it, so a render that releases what it acquired leaves it at 0.
SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    if (std::strcmp(name, kPFGPUDeviceSuite) != 0 || version != kPFGPUDeviceSuiteVersion1) {
        return kSPSuiteNotFoundError;
    }
    *suite = &kGpuDeviceSuite;
    ++FakeGpuHost::current().suitesHeld;
    return kSPNoError;
}

SPErr releaseSuite(const char*, int32_t) {
    --FakeGpuHost::current().suitesHeld;
    return kSPNoError;
}

}  // namespace

FakeGpuHost::FakeGpuHost(ProbeDevice& device) : device_(device) {
    // The suite functions cannot tell hosts apart, so a second live host is refused.
    if (running) throw std::logic_error("one fake GPU host at a time");
    running = this;
    basic_.AcquireSuite = acquireSuite;
    basic_.ReleaseSuite = releaseSuite;
    in_data.pica_basicP = &basic_;
    in_data.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
    in_data.field = PF_Field_UPPER;
}

FakeGpuHost::~FakeGpuHost() { running = nullptr; }

FakeGpuHost& FakeGpuHost::current() { return *running; }

// Every call of a function is counted, so a fault with fromCall 2 lets the first call through and
// fails the second and every later one.
PF_Err FakeGpuHost::injected(const std::string& function) {
    const int call = ++calls_[function];
    const auto found = faults.find(function);
    return found != faults.end() && call >= found->second.fromCall ? found->second.code : PF_Err_NONE;
}

// Worlds, their buffers and suitesHeld are kept across a reset.
void FakeGpuHost::reset() {
    created.clear();
    disposed.clear();
    deviceQueries = 0;
    faults.clear();
    calls_.clear();
}

PF_EffectWorld* FakeGpuHost::world(A_long width, A_long height, A_long rowbytes) {
    auto world = std::make_unique<PF_EffectWorld>();
    world->width = width;
    world->height = height;
    world->rowbytes = rowbytes;
    world->pix_aspect_ratio = PF_RationalScale{1, 1};
    // An 8 x 8 world with 128 row bytes needs 256 floats, which is raised to PROBE_RECORD_FLOATS,
    // 8224.
    const size_t floats =
        std::max(size_t(rowbytes / A_long(sizeof(float))) * size_t(height), size_t(PROBE_RECORD_FLOATS));
    memory_[world.get()] = device_.buffer(floats);
    worlds_.push_back(std::move(world));
    return worlds_.back().get();
}

void* FakeGpuHost::memoryOf(const PF_EffectWorld* world) const {
    const auto found = memory_.find(world);
    return found == memory_.end() ? nullptr : found->second;
}
