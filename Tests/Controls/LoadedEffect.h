// One form of the plug-in loaded into the stand-in host, with its home and temporary folders in a fresh folder so
// that its log can be read, and the host's view of the effect's global data.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EffectInstance.h"
#include "Quorvalline_GlobalData.h"
#include "TestSupport.h"
#include "Win32.h"

namespace qvtest {

enum class Form { Windows, MacOS };

struct Setting {
    Form form;
    host::HostMode mode;
};
std::vector<Setting> allSettings();
std::string settingName(const ::testing::TestParamInfo<Setting>& info);
void PrintTo(const Setting& setting, std::ostream* out);

class LoadedEffect {
public:
    // Loads the form's built module, or `modulePath` when one is given (a copied bundle, for example).
    LoadedEffect(Form form, host::HostMode mode, const std::string& modulePath = "");
    // Sets the effect down, as a host does before it unloads the module, when the effect still has global data.
    ~LoadedEffect();
    LoadedEffect(const LoadedEffect&) = delete;
    LoadedEffect& operator=(const LoadedEffect&) = delete;

    // Log lines without time stamps.
    std::vector<std::string> log() const;
    const GlobalData* globalData();
    // The About picture's pixel bytes, empty when there is no picture.
    std::vector<unsigned char> aboutPixels();
    // The module's base, as the Win32 stand-in knows it (Windows form).
    HMODULE moduleHandle() const;

    Form form;
    TempDir home;
    std::optional<ScopedEnv> homeEnv, tmpEnv;
    host::HostApplication app;
    host::PluginModule module;
    host::EffectInstance effect;
};

// An error line of the log: "KWT :: ERROR [file:line:function] :: text", any line number.
std::regex errorLine(const std::string& file, const std::string& function, const std::string& text);
bool containsErrorLine(const std::vector<std::string>& lines, const std::regex& line);

// A PNG file of the given pixels, 1 to 4 channels per pixel, and a PNG file's pixels with `channels` per pixel.
std::vector<unsigned char> pngFile(int width, int height, int channels, const std::vector<unsigned char>& pixels);
std::vector<unsigned char> pngPixels(const std::vector<unsigned char>& file, int channels);

// A copy of the built macOS bundle in `folder`, whose about_image.png holds `picture` (none when empty).
std::string copyMacBundle(const std::filesystem::path& folder, const std::vector<unsigned char>& picture);

}  // namespace qvtest
