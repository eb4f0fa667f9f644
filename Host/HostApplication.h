// The host application of this process: its mode (After Effects or Premiere Pro), its suites, its memory, its
// AEGP layer, its Premiere Pro services and the faults a test asks it to play. Suite functions and callbacks,
// which the effect calls without any context, reach it through current(); one exists at a time.
#pragma once

#include "AE_Effect.h"
#include "AegpTable.h"
#include "Faults.h"
#include "GPU/GPUDevices.h"
#include "HandleTable.h"
#include "Premiere/PremiereServices.h"
#include "Render/CpuWorlds.h"
#include "SuiteTable.h"

namespace host {

enum class HostMode { AfterEffects, Premiere };

class HostApplication {
public:
    explicit HostApplication(HostMode mode = HostMode::AfterEffects);
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    static HostApplication& current();

    HostMode mode() const { return mode_; }
    A_long applicationId() const;
    PF_SpecVersion interfaceVersion() const { return version_; }
    void setInterfaceVersion(PF_SpecVersion version) { version_ = version; }

    SuiteTable& suites() { return suites_; }
    Faults& faults() { return faults_; }
    HandleTable& handles() { return handles_; }
    GPUDevices& gpu() { return gpu_; }
    CpuWorlds& cpuWorlds() { return cpuWorlds_; }
    AegpTable& aegp() { return aegp_; }
    PremiereServices& premiere() { return premiere_; }
    SPBasicSuite* basicSuite() { return &basicSuite_; }

private:
    HostMode mode_;
    PF_SpecVersion version_{13, 28};
    SuiteTable suites_;
    Faults faults_;
    HandleTable handles_;
    GPUDevices gpu_;
    CpuWorlds cpuWorlds_;
    AegpTable aegp_;
    PremiereServices premiere_{gpu_};  // after the GPU: its frames are GPU worlds
    SPBasicSuite basicSuite_;
};

}  // namespace host
