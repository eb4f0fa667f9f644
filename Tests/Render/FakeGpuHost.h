// The part of a host that SmartRenderGPU talks to, over a ProbeDevice: the records of a command, a basic suite
// that offers only "PF GPU Device Suite" 1, GPU worlds in the device's buffers, every call recorded, and a fault
// for any suite function. One exists at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "ProbeDevice.h"
#include "SPBasic.h"

class FakeGpuHost {
public:
    explicit FakeGpuHost(ProbeDevice& device);
    ~FakeGpuHost();
    FakeGpuHost(const FakeGpuHost&) = delete;
    FakeGpuHost& operator=(const FakeGpuHost&) = delete;

    // Forgets the calls and faults so far; the worlds stay.
    void reset();
    // A world of the device with room for the probes' records whatever its size.
    PF_EffectWorld* world(A_long width, A_long height, A_long rowbytes);
    // The buffer a world's pixels live in.
    void* memoryOf(const PF_EffectWorld* world) const;

    struct Creation {
        A_u_long device;
        A_long width, height;
        PF_RationalScale pixelAspectRatio;
        PF_Field field;
        PF_PixelFormat format;
        PF_Boolean clear;
        PF_EffectWorld* world;
    };
    std::vector<Creation> created;
    std::vector<PF_EffectWorld*> disposed;
    int deviceQueries = 0;
    long suitesHeld = 0;
    // The code a suite function answers instead of working, by name ("GetGPUWorldData"), from its n-th call on.
    struct Fault {
        PF_Err code;
        int fromCall = 1;
    };
    std::map<std::string, Fault> faults;

    PF_InData in_data{};
    PF_OutData out_data{};

    // The suite functions' way back to the host of the moment.
    static FakeGpuHost& current();
    PF_Err injected(const std::string& function);
    PF_GPUDeviceInfo deviceInfo() const { return device_.info(); }

private:
    ProbeDevice& device_;
    SPBasicSuite basic_{};
    std::vector<std::unique_ptr<PF_EffectWorld>> worlds_;
    std::map<const PF_EffectWorld*, void*> memory_;
    std::map<std::string, int> calls_;
};
