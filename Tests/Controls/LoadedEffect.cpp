/*
 * Supplies the shared fixtures for the control tests. The four form-and-host settings feed
 * parameterized suites, which take their names and printed values from here. LoadedEffect loads
 * the plug-in module into the host application with HOME and TMPDIR pointing at a fresh temporary
 * folder, so the plug-in's log file is written there. Tests read that log through log() and match
 * its lines with errorLine and containsErrorLine. The remaining helpers encode and decode PNG
 * bytes with stb, and build a copy of the macOS bundle whose About image is replaced.
 */
#include "LoadedEffect.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <fstream>

#include "Win32StandIn.h"

namespace qvtest {
namespace fs = std::filesystem;

// Every pairing of the two forms with the two host modes, giving four settings.
std::vector<Setting> allSettings() {
    return {{Form::Windows, host::HostMode::AfterEffects},
            {Form::Windows, host::HostMode::Premiere},
            {Form::MacOS, host::HostMode::AfterEffects},
            {Form::MacOS, host::HostMode::Premiere}};
}

// Joins the two parts without spaces, so gtest gets a usable suffix such as "WindowsInPremiere".
std::string settingName(const ::testing::TestParamInfo<Setting>& info) {
    return std::string(info.param.form == Form::Windows ? "Windows" : "MacOS") +
           (info.param.mode == host::HostMode::Premiere ? "InPremiere" : "InAfterEffects");
}

// gtest calls this overload to print the parameter in failure messages.
void PrintTo(const Setting& setting, std::ostream* out) {
    *out << (setting.form == Form::Windows ? "Windows library" : "macOS bundle") << " in "
         << (setting.mode == host::HostMode::Premiere ? "Premiere Pro" : "After Effects");
}

// Members are built in header order. The temporary folder exists before HOME and TMPDIR are
// pointed at it, and both are set before the module loads. An empty modulePath selects the built
// module for the form.
LoadedEffect::LoadedEffect(Form form, host::HostMode mode, const std::string& modulePath)
    : form(form),
      homeEnv(std::in_place, "HOME", home.str()),
      tmpEnv(std::in_place, "TMPDIR", home.str()),
      app(mode),
      module(!modulePath.empty() ? modulePath : form == Form::Windows ? windowsModulePath() : macModulePath()),
      effect(app, module) {}

// Setdown runs only when global data exists. Suites a test withheld and failures it injected are
// undone first, so setdown uses the normal host.
LoadedEffect::~LoadedEffect() {
    if (effect.inData().global_data) {
        app.suites().restoreAll();
        app.faults().clear();
        effect.globalSetdown();
    }
}

std::vector<std::string> LoadedEffect::log() const {
    // The log lives under home/Vantorell on Windows and under home/Desktop/Vantorell otherwise.
    // Time stamps are removed so tests can compare fixed text.
    const fs::path folder = form == Form::Windows ? home.path() / "Vantorell" : home.path() / "Desktop" / "Vantorell";
    std::vector<std::string> lines;
    for (const std::string& line : readLines(folder / "com.vtl.quorvalline.log")) lines.push_back(withoutTimeStamp(line));
    return lines;
}

const GlobalData* LoadedEffect::globalData() {
    PF_Handle handle = effect.inData().global_data;
    // The global data is a handle, so one dereference gives the GlobalData block. The result is
    // null before global setup.
    return handle ? static_cast<const GlobalData*>(*handle) : nullptr;
}

std::vector<unsigned char> LoadedEffect::aboutPixels() {
    const GlobalData* data = globalData();
    // Returns empty if the global data, the About image or its pixel handle is missing.
    if (!data || !data->aboutImage || !data->aboutImage->pixels) return {};
    const auto* bytes = static_cast<const unsigned char*>(*data->aboutImage->pixels);
    // Copies as many bytes as the host's handle table records for the pixel handle.
    return {bytes, bytes + app.handles().size(data->aboutImage->pixels)};
}

HMODULE LoadedEffect::moduleHandle() const {
    HMODULE handle = nullptr;
    // The module is looked up by its file path, and the flag leaves its reference count unchanged.
    // The handle stays null if the lookup fails.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, module.executablePath().c_str(), &handle);
    return handle;
}

std::regex errorLine(const std::string& file, const std::string& function, const std::string& text) {
    // Escapes each part by prefixing every regex special character with a backslash ($& is the
    // whole match), so "a.cpp" becomes "a\.cpp". Only the line number is left open, as [0-9]+.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    const auto escaped = [](const std::string& s) { return std::regex_replace(s, special, R"(\$&)"); };
    return std::regex("KWT :: ERROR \\[" + escaped(file) + ":[0-9]+:" + escaped(function) + "\\] :: " + escaped(text));
}

bool containsErrorLine(const std::vector<std::string>& lines, const std::regex& line) {
    for (const std::string& l : lines) {
        // regex_match needs the whole line to match, so a line with extra text is not found.
        if (std::regex_match(l, line)) return true;
    }
    return false;
}

std::vector<unsigned char> pngFile(int width, int height, int channels, const std::vector<unsigned char>& pixels) {
    int length = 0;
    // Rows are packed with a stride of width*channels, so pixels must hold width*height*channels
    // bytes. stb's buffer is freed once its bytes are copied.
    unsigned char* file = stbi_write_png_to_mem(pixels.data(), width * channels, width, height, channels, &length);
    std::vector<unsigned char> bytes(file, file + length);
    STBIW_FREE(file);
    return bytes;
}

std::vector<unsigned char> pngPixels(const std::vector<unsigned char>& file, int channels) {
    int width = 0, height = 0, inFile = 0;
    // The last argument forces the output channel count; inFile receives the file's own count,
    // which is ignored. A decode failure returns an empty vector.
    unsigned char* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &inFile, channels);
    if (!pixels) return {};
    // The size is computed in size_t so large images don't overflow int.
    std::vector<unsigned char> bytes(pixels, pixels + size_t(width) * size_t(height) * size_t(channels));
    stbi_image_free(pixels);
    return bytes;
}

std::string copyMacBundle(const fs::path& folder, const std::vector<unsigned char>& picture) {
    const fs::path bundle = folder / "Quorvalline.plugin";
    fs::copy(macModulePath(), bundle, fs::copy_options::recursive);
    const fs::path image = bundle / "Contents" / "Resources" / "about_image.png";
    // The old image is always removed. With an empty picture the copied bundle has no About image
    // file.
    fs::remove(image);
    if (!picture.empty()) {
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    }
    return bundle.string();
}

}  // namespace qvtest
