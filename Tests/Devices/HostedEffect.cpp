/*
 * Loads one form of the effect into an After Effects mode host, runs its global set-up, then
 * switches the host to the chosen GPU framework. The handle count and log length recorded here let
 * tests look only at what comes after.
 */
#include "HostedEffect.h"

#include "DeviceLog.h"

namespace qvtest {

HostedEffect::HostedEffect(Form form, PF_GPU_Framework framework)
    : fx(form, host::HostMode::AfterEffects), effect(fx.effect), app(fx.app) {
    EXPECT_EQ(effect.globalSetup(), PF_Err_NONE);
    handlesAtStart = app.handles().live();
    app.gpu().useFramework(framework);
    logStart_ = fx.log().size();
}

std::vector<std::string> HostedEffect::newLog() const { return withLineNumbersHidden(fx.log(), logStart_); }

const KernelList* HostedEffect::kernelList(A_u_long device) const {
    PF_Handle handle = gpuHandle(device);
    return handle ? static_cast<const KernelList*>(*handle) : nullptr;
}

PF_GPUDeviceInfo HostedEffect::deviceInfo() const {
    PF_GPUDeviceInfo info{};
    app.gpu().deviceInfo(0, &info);
    return info;
}

}  // namespace qvtest
