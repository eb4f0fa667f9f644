// The About picture: found in the macOS bundle's resources folder or in the Windows library's resources, and
// decoded once into a host handle that the panel drawing wraps without decoding again.
#include "Quorvalline_UI_Handler.h"

#include <cstdlib>
#include <cstring>

#include <stb/stb_image.h>

#include "Quorvalline.h"
#if QV_TARGET_MACOS
#include "NSBundle.h"
#endif

namespace {

// Copies the decoded pixels into a new host handle. When the host gives no handle, or no memory behind it,
// nothing is kept and the picture does not count as loaded.
PF_Err storePixels(PF_InData* in_data, const unsigned char* decoded, DrawbotCachedImage* img) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_HandleSuite1* handles = suites.HandleSuite1();
    const A_long size = img->width * img->height * img->channels;  // the decoder guarantees it fits
    PF_Handle pixels = handles->host_new_handle(static_cast<A_u_longlong>(size));
    if (!pixels) return PF_Err_OUT_OF_MEMORY;
    void* memory = handles->host_lock_handle(pixels);
    if (!memory) {
        handles->host_dispose_handle(pixels);
        return PF_Err_OUT_OF_MEMORY;
    }
    std::memcpy(memory, decoded, static_cast<size_t>(size));
    handles->host_unlock_handle(pixels);
    img->pixels = pixels;
    return PF_Err_NONE;
}

}  // namespace

#if QV_TARGET_MACOS
std::string ui::getResourcesPath(PF_InData*) {
    const NSBundle* bundle = NSBundle::bundleWithIdentifier(registration::kBundleIdentifier);
    if (!bundle) return "";
    return std::string(bundle->bundlePath()->UTF8String()) + "/Contents/Resources/";
}
#endif

#if QV_TARGET_WINDOWS
HMODULE GetThisModuleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&GetThisModuleHandle),
                       &module);
    return module;
}
#endif

PF_Err LoadAboutImage(PF_InData* in_data, DrawbotCachedImage* img) {
#if QV_TARGET_MACOS
    const std::string dir = ui::getResourcesPath(in_data);
    QV_LOG("Resources: " << dir);
    const std::string path = dir + "about_image.png";
    // Without the bundle there is no folder to read from: a bare file name would be looked up elsewhere.
    unsigned char* decoded =
        dir.empty() ? nullptr : stbi_load(path.c_str(), &img->width, &img->height, &img->channels, 3);
    if (!decoded) {
        QV_LOG("Cannot load 'about' image at: " << path);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    img->channels = 3;  // the decoded buffer's, whatever the file held
    img->pixelLayout = kDRAWBOT_PixelLayout_24RGB;
    const PF_Err err = storePixels(in_data, decoded, img);
    stbi_image_free(decoded);
    return err;
#else
    constexpr WORD kAboutName = 254;
    constexpr WORD kAboutType = 255;
    HRSRC resource = FindResourceA(GetThisModuleHandle(), MAKEINTRESOURCEA(kAboutName), MAKEINTRESOURCEA(kAboutType));
    if (!resource) {
        QV_LOG_ERROR("Cannot find 'about' resource.");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const DWORD size = SizeofResource(GetThisModuleHandle(), resource);
    const void* data = LockResource(LoadResource(GetThisModuleHandle(), resource));
    if (!data) {
        QV_LOG_ERROR("Cannot lock 'about' resource.");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    unsigned char* decoded = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size),
                                                   &img->width, &img->height, &img->channels, 4);
    if (!decoded) {
        QV_LOG_ERROR("Cannot load 'about' image.");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    img->pixelLayout = kDRAWBOT_PixelLayout_32BGR;
    img->channels = 4;  // the decoded buffer's, whatever the file held

    // Red, green, blue, alpha become blue, green, red, alpha.
    const size_t pixelCount = static_cast<size_t>(img->width) * static_cast<size_t>(img->height);
    auto* swapped = static_cast<unsigned char*>(std::malloc(pixelCount * 4));
    if (!swapped) {
        std::free(decoded);
        return PF_Err_OUT_OF_MEMORY;
    }
    for (size_t i = 0; i < pixelCount; ++i) {
        swapped[4 * i + 0] = decoded[4 * i + 2];
        swapped[4 * i + 1] = decoded[4 * i + 1];
        swapped[4 * i + 2] = decoded[4 * i + 0];
        swapped[4 * i + 3] = decoded[4 * i + 3];
    }
    std::free(decoded);
    const PF_Err err = storePixels(in_data, swapped, img);
    std::free(swapped);
    return err;
#endif
}
