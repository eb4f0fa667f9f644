// The About picture as each form loads it at global set-up: the shipped banner, small pictures of 1, 3 and 4
// channels, and pictures that are missing, undecodable or cannot be stored. The macOS form gets another picture
// through a copied bundle; the Windows form through its resource changed in the Win32 stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "LoadedEffect.h"
#include "Win32StandIn.h"

namespace {
namespace fs = std::filesystem;
using host::HostMode;
using qvtest::Form;
using qvtest::LoadedEffect;

// Resource type and name under which the Windows form's About picture is looked up; the tests use
// the same pair to find, replace or remove that resource.
constexpr WORD kAboutType = 255;
constexpr WORD kAboutName = 254;

// Bytes of the file taken through qvtest::readText, so a picture's bytes compare directly with
// pixels or resource data.
std::vector<unsigned char> fileBytes(const fs::path& file) {
    const std::string text = qvtest::readText(file);
    return {text.begin(), text.end()};
}

// Path of the banner inside the built macOS bundle, worked out once; it serves as the reference
// picture for both forms.
const fs::path& shippedPicture() {
    static const fs::path file = fs::path(qvtest::macModulePath()) / "Contents" / "Resources" / "about_image.png";
    return file;
}

// The form loaded with `picture` as its About picture (none when empty). `picture` must outlive the effect.
std::unique_ptr<LoadedEffect> loadWithPicture(Form form, HostMode mode, const std::vector<unsigned char>& picture,
                                              const fs::path& scratch) {
    if (form == Form::MacOS) {
        return std::make_unique<LoadedEffect>(form, mode, qvtest::copyMacBundle(scratch, picture));
    }
    auto fx = std::make_unique<LoadedEffect>(form, mode);
    if (picture.empty()) {
        // An empty picture stands for a missing one, so the resource is removed rather than
        // replaced with zero bytes.
        qvWin32RemoveResource(fx->moduleHandle(), kAboutType, kAboutName);
    } else {
        qvWin32ReplaceResource(fx->moduleHandle(), kAboutType, kAboutName, picture.data(), DWORD(picture.size()));
    }
    return fx;
}

// Any test that edits the Windows resource leaves it restored in TearDown, even if an assertion
// ends it early.
class PictureTest : public ::testing::TestWithParam<qvtest::Setting> {
protected:
    void TearDown() override { qvWin32RestoreResources(); }
    bool windows() const { return GetParam().form == Form::Windows; }
    qvtest::TempDir scratch;
};

class AboutPicture : public PictureTest {};
// The About picture's layout is checked in both forms under After Effects only, while failures to
// load it run in every setting.
INSTANTIATE_TEST_SUITE_P(Forms, AboutPicture,
                         ::testing::Values(qvtest::Setting{Form::Windows, HostMode::AfterEffects},
                                           qvtest::Setting{Form::MacOS, HostMode::AfterEffects}),
                         qvtest::settingName);

class UnloadablePicture : public PictureTest {};
INSTANTIATE_TEST_SUITE_P(Settings, UnloadablePicture, ::testing::ValuesIn(qvtest::allSettings()),
                         qvtest::settingName);

TEST(ShippedPicture, IsTheBannerInBothForms) {
    const std::vector<unsigned char> file = fileBytes(shippedPicture());
    ASSERT_EQ(file.size(), 28664u);
    // 250 x 70, 8 bits per channel, colour type 6 (red, green, blue, alpha), not interlaced.
    const std::vector<unsigned char> header{0, 0, 0, 250, 0, 0, 0, 70, 8, 6, 0, 0, 0};
    // In a PNG file, bytes 16 to 28 are the 13 header bytes that follow the 8-byte signature and
    // the header chunk's length and type fields.
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 16, file.begin() + 29), header);

    host::HostApplication app;
    const host::PluginModule library(qvtest::windowsModulePath());
    HMODULE module = nullptr;
    // The flag leaves the library's reference count as it is, so looking the module up here adds
    // nothing that would need releasing.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, library.executablePath().c_str(),
                                   &module));
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(kAboutName), MAKEINTRESOURCEA(kAboutType));
    ASSERT_NE(resource, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
    // The resource in the Windows module must be byte for byte the same file as the banner in the
    // macOS bundle.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + SizeofResource(module, resource)), file);
}

TEST_P(AboutPicture, ShippedBannerIsStoredInTheFormsLayout) {
    LoadedEffect fx(GetParam().form, GetParam().mode);
    ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
    const DrawbotCachedImage& image = *fx.globalData()->aboutImage;
    EXPECT_EQ(image.width, 250);
    EXPECT_EQ(image.height, 70);

    const std::vector<unsigned char> file = fileBytes(shippedPicture());
    if (windows()) {
        std::vector<unsigned char> expected = qvtest::pngPixels(file, 4);
        // Swapping bytes 0 and 2 of each four-byte pixel turns the file's red, green, blue, alpha
        // into the blue, green, red, alpha order the Windows form stores.
        for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
        EXPECT_EQ(fx.aboutPixels(), expected);
    } else {
        // macOS keeps three bytes per pixel, so the file's pixels are read as RGB.
        EXPECT_EQ(fx.aboutPixels(), qvtest::pngPixels(file, 3));
    }
    EXPECT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(fx.app.handles().live(), 0u);
}

TEST_P(AboutPicture, PicturesOfOneThreeAndFourChannelsAreStoredInTheFormsLayout) {
    // Three by two pixels; one, three or four bytes each in the file.
    const std::vector<unsigned char> grey{0, 40, 80, 120, 160, 255};
    std::vector<unsigned char> rgb, rgba;
    for (unsigned char g : grey) {
        // Each channel differs from the others (for grey 40: 40, 20, 215), so a swapped or dropped
        // channel changes the expected bytes.
        rgb.insert(rgb.end(), {g, static_cast<unsigned char>(g / 2), static_cast<unsigned char>(255 - g)});
        rgba.insert(rgba.end(), {g, static_cast<unsigned char>(g / 2), static_cast<unsigned char>(255 - g),
                                 static_cast<unsigned char>(g / 4 + 1)});
    }
    struct Case {
        int channels;
        // A reference is enough here because grey, rgb and rgba outlive the loop.
        const std::vector<unsigned char>& pixels;
    };
    for (const Case& c : {Case{1, grey}, Case{3, rgb}, Case{4, rgba}}) {
        SCOPED_TRACE(c.channels);
        // What each stored pixel holds: red, green, blue on macOS; blue, green, red, alpha on Windows.
        std::vector<unsigned char> expected;
        for (size_t p = 0; p < 6; ++p) {
            const unsigned char* in = &c.pixels[p * size_t(c.channels)];
            // A one-channel pixel repeats its value in red, green and blue. For the RGBA pixel
            // made from 40 (40, 20, 215, 11), Windows expects 215, 20, 40, 11 and macOS expects
            // 40, 20, 215 with the alpha dropped.
            const unsigned char r = in[0], g = c.channels >= 3 ? in[1] : in[0], b = c.channels >= 3 ? in[2] : in[0];
            const unsigned char a = c.channels == 4 ? in[3] : 255;
            if (windows()) {
                expected.insert(expected.end(), {b, g, r, a});
            } else {
                expected.insert(expected.end(), {r, g, b});
            }
        }
        const std::vector<unsigned char> picture = qvtest::pngFile(3, 2, c.channels, c.pixels);
        qvtest::TempDir folder;
        // `picture` is declared before `fx`, so it is destroyed after the effect, as
        // loadWithPicture requires.
        const auto fx = loadWithPicture(GetParam().form, GetParam().mode, picture, folder.path());
        ASSERT_EQ(fx->effect.globalSetup(), PF_Err_NONE);
        ASSERT_NE(fx->globalData()->aboutImage, nullptr);
        const DrawbotCachedImage& image = *fx->globalData()->aboutImage;
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.channels, windows() ? 4 : 3);
        EXPECT_EQ(image.pixelLayout, windows() ? kDRAWBOT_PixelLayout_32BGR : kDRAWBOT_PixelLayout_24RGB);
        EXPECT_EQ(fx->aboutPixels(), expected);
        EXPECT_EQ(fx->effect.globalSetdown(), PF_Err_NONE);
        EXPECT_EQ(fx->app.handles().live(), 0u);
        // Each case edits the resource again, so it is restored per case rather than only in
        // TearDown.
        qvWin32RestoreResources();
    }
}

TEST_P(UnloadablePicture, MissingOrUndecodablePictureIsNotFatal) {
    // The bytes begin like a PNG file but hold no image after that, so the picture is present yet
    // cannot be decoded.
    const std::string notAPicture = "\x89PNG\r\n\x1a\n but nothing more";
    const std::vector<unsigned char> undecodable(notAPicture.begin(), notAPicture.end());
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "undecodable");
        qvtest::TempDir folder;
        const std::vector<unsigned char> picture = missing ? std::vector<unsigned char>{} : undecodable;
        const auto fx = loadWithPicture(GetParam().form, GetParam().mode, picture, folder.path());
        ASSERT_EQ(fx->effect.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(fx->effect.returnMessage(), "Cannot Load Image");
        EXPECT_TRUE(fx->effect.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        ASSERT_NE(fx->globalData(), nullptr);
        EXPECT_EQ(fx->globalData()->aboutImage, nullptr);
        EXPECT_EQ(fx->globalData()->pluginId, 0);
        EXPECT_TRUE(fx->app.aegp().registeredPlugins().empty());
        // Only the global data's handle should be live, showing that nothing was kept for the
        // failed picture.
        EXPECT_EQ(fx->app.handles().live(), 1u);  // the global data alone

        std::vector<std::string> log = fx->log();
        ASSERT_GE(log.size(), 4u);
        log.erase(log.begin(), log.begin() + 3);  // folder and welcome lines
        // Windows logs one LoadAboutImage error, while macOS logs the Resources folder and the
        // failed path; both are followed by the GlobalSetup error line.
        ASSERT_EQ(log.size(), windows() ? 2u : 3u) << testing::PrintToString(log);
        if (windows()) {
            EXPECT_TRUE(std::regex_match(
                log[0], qvtest::errorLine("Quorvalline_UI_Handler.cpp", "LoadAboutImage",
                                          missing ? "Cannot find 'about' resource." : "Cannot load 'about' image.")));
        } else {
            const std::string resources = fx->module.path() + "/Contents/Resources/";
            EXPECT_EQ(log[0], "KWT :: Resources: " + resources);
            EXPECT_EQ(log[1], "KWT :: Cannot load 'about' image at: " + resources + "about_image.png");
        }
        EXPECT_TRUE(std::regex_match(log.back(),
                                     qvtest::errorLine("Quorvalline.cpp", "GlobalSetup", "Error loading about image")));

        // The panel still gets its About control, so the host indices stay as the table gives them.
        ASSERT_EQ(fx->effect.paramsSetup(), PF_Err_NONE);
        // Index 1 is the About control, which still takes its place with a height of 20 even
        // without a picture.
        const PF_ParamDef& about = fx->effect.params()[1];
        EXPECT_EQ(about.param_type, PF_Param_NO_DATA);
        EXPECT_EQ(about.ui_width, 0);
        EXPECT_EQ(about.ui_height, 20);

        EXPECT_EQ(fx->effect.globalSetdown(), PF_Err_NONE);
        EXPECT_EQ(fx->app.handles().live(), 0u);
        EXPECT_EQ(fx->app.handles().misuses(), 0);
        // The resource is restored before the next case, so the missing and undecodable cases
        // don't affect each other.
        qvWin32RestoreResources();
    }
}

TEST_P(UnloadablePicture, PixelsTheHostCannotStoreLeaveNoPicture) {
    // The global data takes the first handle and the first lock; the picture the second.
    for (const char* call : {"host_new_handle", "host_lock_handle"}) {
        SCOPED_TRACE(call);
        LoadedEffect fx(GetParam().form, GetParam().mode);
        // Only the picture's allocation or lock is made to fail, so set-up must go on with its
        // global data intact.
        fx.app.faults().fail(call, PF_Err_OUT_OF_MEMORY, 2, 1);
        ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(fx.effect.returnMessage(), "Cannot Load Image");
        EXPECT_EQ(fx.globalData()->aboutImage, nullptr);
        // One handle left alive means the picture's handle was given back after its lock failed,
        // leaving the global data's handle alone.
        EXPECT_EQ(fx.app.handles().live(), 1u);
        EXPECT_TRUE(std::regex_match(fx.log().back(),
                                     qvtest::errorLine("Quorvalline.cpp", "GlobalSetup", "Error loading about image")));
        EXPECT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
        EXPECT_EQ(fx.app.handles().live(), 0u);
        EXPECT_EQ(fx.app.handles().misuses(), 0);
    }
}

TEST(WindowsPicture, UnlockableResourceIsNotFatal) {
    LoadedEffect fx(Form::Windows, HostMode::AfterEffects);
    qvWin32FailLockResource(1);
    const PF_Err err = fx.effect.globalSetup();
    // The fault is cleared before the assertion, because a failing ASSERT would return and leave
    // locks failing for later tests.
    qvWin32FailLockResource(0);
    ASSERT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(fx.effect.returnMessage(), "Cannot Load Image");
    EXPECT_EQ(fx.globalData()->aboutImage, nullptr);
    const std::vector<std::string> log = fx.log();
    ASSERT_GE(log.size(), 2u);
    // The lock failure is the second to last line, just before the GlobalSetup error line.
    EXPECT_TRUE(std::regex_match(log[log.size() - 2], qvtest::errorLine("Quorvalline_UI_Handler.cpp", "LoadAboutImage",
                                                                        "Cannot lock 'about' resource.")));
}

TEST(WindowsPicture, EveryModuleLookupAddsAReferenceToTheLibrary) {
    // Finding, sizing and loading the resource look the module up three times; a missing resource stops after one.
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found" : "missing");
        LoadedEffect fx(Form::Windows, HostMode::AfterEffects);
        if (!found) qvWin32RemoveResource(fx.moduleHandle(), kAboutType, kAboutName);
        const long before = qvWin32ModuleReferencesAdded(fx.moduleHandle());
        ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
        // Each lookup adds a reference: three when the resource is found and used, one when the
        // search fails at once.
        EXPECT_EQ(qvWin32ModuleReferencesAdded(fx.moduleHandle()) - before, found ? 3 : 1);
        // This plain TEST has no TearDown, so each case restores the resource itself.
        qvWin32RestoreResources();
    }
}

TEST(MacPicture, WithoutItsBundleTheEffectReadsNoPictureFromElsewhere) {
    // A bundle that declares another identifier: the effect's own bundle is not among the loaded ones.
    qvtest::TempDir folder;
    const std::string bundle = qvtest::copyMacBundle(folder.path(), fileBytes(shippedPicture()));
    const fs::path plist = fs::path(bundle) / "Contents" / "Info.plist";
    std::string info = qvtest::readText(plist);
    // Changing the identifier means the bundle no longer matches what the effect looks for, so it
    // finds no resources folder of its own.
    info.replace(info.find("com.vtl.quorvalline"), std::string("com.vtl.quorvalline").size(), "com.example.other");
    std::ofstream(plist) << info;

    // A picture in the working folder must not stand in for the bundle's.
    qvtest::TempDir work;
    fs::copy_file(shippedPicture(), work.path() / "about_image.png");
    const fs::path previous = fs::current_path();
    // The working folder now holds the banner, so a lookup by relative path would succeed if the
    // effect fell back to it.
    fs::current_path(work.path());

    LoadedEffect fx(Form::MacOS, HostMode::AfterEffects, bundle);
    const PF_Err err = fx.effect.globalSetup();
    // The previous folder is restored before any assertion, so a failure cannot leave the process
    // inside a temporary folder that is about to be deleted.
    fs::current_path(previous);
    ASSERT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(fx.globalData()->aboutImage, nullptr);
    EXPECT_EQ(fx.effect.returnMessage(), "Cannot Load Image");
    const std::vector<std::string> log = fx.log();
    // The six lines are the three opening lines, an empty Resources line, the failed relative path
    // and the GlobalSetup error.
    ASSERT_EQ(log.size(), 6u) << testing::PrintToString(log);
    EXPECT_EQ(log[3], "KWT :: Resources: ");
    EXPECT_EQ(log[4], "KWT :: Cannot load 'about' image at: about_image.png");
}

}  // namespace
