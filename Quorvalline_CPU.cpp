// The CPU fallback: the effect renders on the GPU only, so a CPU render writes the input at half brightness and,
// while no GPU device is active, tells the user once how to turn GPU rendering on.
#include "Quorvalline.h"
#include "Quorvalline_CPU.h"
#include "MachineInfo.h"

#include <algorithm>
#include <cstring>

#if QV_TARGET_MACOS
#include "Dispatch.h"
#else
#include <execution>
#include <numeric>
#include <vector>
#endif

namespace {

// One row of the loop: the pixel function for every column the input also has; output pixels the input does
// not reach are transparent.
template <typename T>
void processRow(PixelFunction<T> function, void* context, const PF_LayerDef* input, PF_LayerDef* output, int y) {
    // The row's start comes from rowbytes rather than width, and the row index is widened to
    // ptrdiff_t first so the product is computed in that type.
    auto* out = reinterpret_cast<T*>(static_cast<char*>(output->data) + static_cast<ptrdiff_t>(y) * output->rowbytes);
    int columns = 0;
    // Output rows at or past the input's height get no pixel function calls and are filled wholly
    // transparent by the fill below.
    if (y < input->height) {
        auto* in = reinterpret_cast<T*>(static_cast<char*>(input->data) + static_cast<ptrdiff_t>(y) * input->rowbytes);
        // Only columns both layers have are processed, kept between 0 and the output width: an
        // input 1920 wide and an output 2000 wide give 1920 calls and 80 zeroed pixels, and a
        // negative width gives 0.
        columns = std::clamp(std::min(input->width, output->width), 0, output->width);
        for (int x = 0; x < columns; ++x) function(context, x, y, in++, out++);
    }
    // out now points just past the processed columns, so this zeroes the remaining output width
    // minus columns pixels, every channel of T{} being zero.
    std::fill(out, out + (output->width - columns), T{});
}

#if QV_TARGET_MACOS
// Carries the loop's arguments through the single context pointer that dispatch_apply_f hands to
// each iteration.
template <typename T>
struct RowJob {
    PixelFunction<T> function;
    void* context;
    const PF_LayerDef* input;
    PF_LayerDef* output;
    // Has the (context, index) shape that dispatch_apply_f calls, and the iteration index is used
    // as the output row.
    static void run(void* job, size_t row) {
        auto* self = static_cast<RowJob*>(job);
        processRow<T>(self->function, self->context, self->input, self->output, static_cast<int>(row));
    }
};
#endif

}  // namespace

template <typename T>
PF_Err iterateParallel(PixelFunction<T> function, void* context, PF_LayerDef* input, PF_LayerDef* output,
                       PF_InData* in_data) {
    if (!function || !input || !output || !in_data) return PF_Err_BAD_CALLBACK_PARAM;
    // A negative output height gives no rows rather than a huge unsigned count below.
    const int rows = std::max(0, output->height);
#if QV_TARGET_MACOS
    // The job can live on the stack because dispatch_apply_f returns only after every iteration
    // has run.
    RowJob<T> job{function, context, input, output};
    dispatch_apply_f(static_cast<size_t>(rows), dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), &job,
                     &RowJob<T>::run);
#else
    // The list of row numbers 0 to rows-1 gives the parallel for_each a range to split; 1080 rows
    // give 0 through 1079.
    std::vector<int> rowList(static_cast<size_t>(rows));
    std::iota(rowList.begin(), rowList.end(), 0);
    std::for_each(std::execution::par, rowList.begin(), rowList.end(),
                  [&](int y) { processRow<T>(function, context, input, output, y); });
#endif
    return PF_Err_NONE;
}

namespace {
template <typename Channel>
Channel halved(Channel value) {
    // Goes through double and truncates back: an 8-bit 255 becomes 127, a 16-bit 32768 becomes
    // 16384, a float 0.8 becomes 0.4.
    return static_cast<Channel>(static_cast<double>(value) * 0.5);
}
}  // namespace

template <typename T>
int dim(void*, int, int, T* in, T* out) {
    // Alpha passes through unchanged; the context, column and row arguments are not read.
    out->alpha = in->alpha;
    out->red = halved(in->red);
    out->green = halved(in->green);
    out->blue = halved(in->blue);
    return 0;
}

// The templates are defined only in this file, so these explicit instantiations provide the three
// pixel types' versions that callers link against.
template PF_Err iterateParallel<PF_Pixel>(PixelFunction<PF_Pixel>, void*, PF_LayerDef*, PF_LayerDef*, PF_InData*);
template PF_Err iterateParallel<PF_Pixel16>(PixelFunction<PF_Pixel16>, void*, PF_LayerDef*, PF_LayerDef*, PF_InData*);
template PF_Err iterateParallel<PF_PixelFloat>(PixelFunction<PF_PixelFloat>, void*, PF_LayerDef*, PF_LayerDef*,
                                               PF_InData*);
template int dim<PF_Pixel>(void*, int, int, PF_Pixel*, PF_Pixel*);
template int dim<PF_Pixel16>(void*, int, int, PF_Pixel16*, PF_Pixel16*);
template int dim<PF_PixelFloat>(void*, int, int, PF_PixelFloat*, PF_PixelFloat*);

int GetBitDepth(PF_InData* in_data, A_long pixelFormat) {
    const A_u_long code = static_cast<A_u_long>(pixelFormat);
    auto isOneOf = [code](std::initializer_list<const char*> codes) {
        return std::any_of(codes.begin(), codes.end(), [code](const char* text) {
            // Packs a four-character code with its first character in the lowest byte, so "abcd"
            // gives 0x64636261; the match is exact, so codes that differ only in case, such as
            // "bgra" and "Bgra", get different depths.
            return code == (A_u_long(A_u_char(text[0])) | A_u_long(A_u_char(text[1])) << 8 |
                            A_u_long(A_u_char(text[2])) << 16 | A_u_long(A_u_char(text[3])) << 24);
        });
    };
    // Hosts other than the one PF_APPL_ID_PREMIERE names are matched against only the five codes
    // below, and any other value gives 0.
    if (in_data->appl_id != PF_APPL_ID_PREMIERE) {
        if (isOneOf({"ae32", "@CDA"})) return 32;
        if (isOneOf({"ae16"})) return 16;
        if (isOneOf({"bgra", "vuya", "argb"})) return 8;
        return 0;
    }
    // The groups are tried in this order and the first match decides; a code listed in none of
    // them falls through to 0.
    if (isOneOf({"yuy2", "yuy3", "vup7", "uyv7", "vux7", "VUYA", "bgra", "vuya", "argb", "prgb", "xrgb", "bgrp",
                 "vuyp", "bgrx", "vuyx", "uyvy"})) {
        return 8;
    }
    if (isOneOf({"v210", "v211", "RGB1"})) return 10;
    if (isOneOf({"@PQ2", "@PQ7", "@PQP"})) return 12;
    if (isOneOf({"Bgra", "Vuya", "Argb", "Prgb", "Xrgb", "Bgrp", "Bgrx"})) return 16;
    if (isOneOf({"VUp7", "UYv7", "VUx7", "BGaL", "ARgL", "PRgL", "XRgL", "BGpL", "BGxL", "vUYa", "BGra", "VUya",
                 "ARgb", "PRgb", "XRgb", "BGrp", "VUyp", "BGrx", "VUyx", "UYvy"})) {
        return 32;
    }
    return 0;
}

namespace {

// Once no GPU device has been active for two CPU renders, tells the user that the effect renders on the GPU only,
// and leaves the warning for the effect panel and the composition window until the next GPU render.
void postCpuOnlyNotice(PF_InData* in_data, PF_OutData* out_data) {
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    std::lock_guard<std::mutex> lock(skeleton.updateMutex);
    // Posts only when no warning is standing and an earlier call armed the notice: the first CPU
    // render with the GPU inactive only arms it, the second posts, and later ones skip until the
    // warning is cleared.
    if (skeleton.info->cpuOnlyWarning.get().empty() && skeleton.cpuNoticeArmed) {
        skeleton.info->deviceName.set("");
        skeleton.deviceLookedUp = false;  // the next GPU frame names the device again and takes the warning away
        skeleton.info->cpuOnlyWarning.set("Quorvalline cannot render using CPU only.");
        const std::string hint = std::string(in_data->appl_id == PF_APPL_ID_PREMIERE
                                                 ? "Go in File > Project Settings > General"
                                                 : "Go in File > Project Settings") +
                                 " and select 'Mercury GPU Acceleration'";
        skeleton.info->cpuOnlyHint.set(hint);
        const std::string message =
            "Wrong Settings for GPU Acceleration\n\nSorry, the current version of the plugin only supports GPU "
            "acceleration. " +
            hint;
        // With PF_OutFlag_DISPLAY_ERROR_MESSAGE set next, the host shows this return_msg to the
        // user.
        in_data->utils->ansi.strcpy(out_data->return_msg, message.c_str());
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    }
    // Arming happens after the check, so the call that arms never posts in the same call.
    if (skeleton.gpuInactive) skeleton.cpuNoticeArmed = true;
}

}  // namespace

PF_Err RenderCPU(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output) {
    // Checked before the notice, so a call without layers changes no shared state.
    if (!input || !output) {
        QV_LOG_ERROR("Input or Output data is unavailable");
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    postCpuOnlyNotice(in_data, out_data);

    AEFX_SuiteScoper<PF_WorldSuite2> worldSuite(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    PF_Err err = worldSuite->PF_GetPixelFormat(input, &format);
    // For this host the pixel format suite's format replaces the world suite's, and its codes are
    // the ones GetBitDepth's second set of groups matches.
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) {
        AEFX_SuiteScoper<PF_PixelFormatSuite1> pixelFormatSuite(in_data, kPFPixelFormatSuite,
                                                                 kPFPixelFormatSuiteVersion1, out_data);
        PrPixelFormat premiereFormat = static_cast<PrPixelFormat>(PF_PixelFormat_INVALID);
        pixelFormatSuite->GetPixelFormat(input, &premiereFormat);
        format = static_cast<PF_PixelFormat>(premiereFormat);
    }

    // Only 8, 16 and 32 bits have a pixel type here; 10 and 12 bit formats and unknown ones (0)
    // reach default and fail.
    switch (const int depth = GetBitDepth(in_data, format)) {
        case 8:
            // No context is passed because dim reads none.
            iterateParallel<PF_Pixel>(dim<PF_Pixel>, nullptr, input, output, in_data);
            break;
        case 16:
            iterateParallel<PF_Pixel16>(dim<PF_Pixel16>, nullptr, input, output, in_data);
            break;
        case 32:
            iterateParallel<PF_PixelFloat>(dim<PF_PixelFloat>, nullptr, input, output, in_data);
            break;
        default:
            QV_LOG_ERROR("Wrong bitdepth: " << depth);
            err = PF_Err_BAD_CALLBACK_PARAM;
    }
    // For a supported depth this is still the error returned by PF_GetPixelFormat.
    return err;
}
