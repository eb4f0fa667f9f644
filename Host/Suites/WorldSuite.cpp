#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

// The format of a world the host handed out: its GPU worlds hold 32-bit float "@CDA" pixels.
PF_Err getPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* pixel_format) {
    HostApplication& app = HostApplication::current();
    if (const PF_Err fault = app.faults().next("PF_GetPixelFormat")) return fault;
    if (!world || !pixel_format) return PF_Err_BAD_CALLBACK_PARAM;
    if (app.cpuWorlds().format(world, pixel_format)) return PF_Err_NONE;
    void* memory = nullptr;
    if (app.gpu().worlds().data(world, &memory) == PF_Err_NONE) {
        *pixel_format = PF_PixelFormat_GPU_BGRA128;
        return PF_Err_NONE;
    }
    return PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

void offerWorldSuite(SuiteTable& table) {
    static const PF_WorldSuite2 suite{getPixelFormat};
    table.offer(kPFWorldSuite, kPFWorldSuiteVersion2, &suite);
}

}  // namespace host
