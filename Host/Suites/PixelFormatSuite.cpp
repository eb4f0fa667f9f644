/*
 * Offers PF Pixel Format Suite 1. An effect builds its list of supported Premiere Pro pixel
 * formats by clearing the list and then adding formats one at a time, and it can ask for the
 * format of a CPU world. Each call first checks for a fault under its own name.
 */
#include "EffectInstance.h"
#include "Suites.h"

namespace host {
namespace {

PF_Err clearSupportedPixelFormats(PF_ProgPtr effect_ref) {
    if (const PF_Err fault = HostApplication::current().faults().next("ClearSupportedPixelFormats")) return fault;
    if (!effect_ref) return PF_Err_BAD_CALLBACK_PARAM;
    EffectInstance::fromRef(effect_ref).supportedPixelFormats().clear();
    return PF_Err_NONE;
}

PF_Err addSupportedPixelFormat(PF_ProgPtr effect_ref, PrPixelFormat pixel_format) {
    if (const PF_Err fault = HostApplication::current().faults().next("AddSupportedPixelFormat")) return fault;
    if (!effect_ref) return PF_Err_BAD_CALLBACK_PARAM;
    // Formats are appended in call order with no duplicate check, so the same format can appear
    // twice.
    EffectInstance::fromRef(effect_ref).supportedPixelFormats().push_back(pixel_format);
    return PF_Err_NONE;
}

// The Premiere Pro format of a CPU world the host handed out.
PF_Err getPixelFormat(PF_EffectWorld* world, PrPixelFormat* pixel_format) {
    HostApplication& app = HostApplication::current();
    if (const PF_Err fault = app.faults().next("GetPixelFormat")) return fault;
    if (!world || !pixel_format) return PF_Err_BAD_CALLBACK_PARAM;
    // A world that is not among the host's CPU worlds gets PF_Err_BAD_CALLBACK_PARAM.
    return app.cpuWorlds().premiereFormat(world, pixel_format) ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

void offerPixelFormatSuite(SuiteTable& table) {
    static const PF_PixelFormatSuite1 suite{clearSupportedPixelFormats, addSupportedPixelFormat, getPixelFormat};
    table.offer(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &suite);
}

}  // namespace host
