// Global set-up, set-down and About through the built modules, in both forms and both hosts: what the effect
// reports, what it logs, what it keeps in host memory, and that set-down gives all of it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AEGP_Suites.h"
#include "AE_EffectSuites.h"
#include "LoadedEffect.h"
#include "Quorvalline_NameTables.h"
#include "Win32StandIn.h"

namespace {
using qvtest::Form;
using qvtest::LoadedEffect;
using host::HostMode;

// Resources folder of a macOS bundle, with the trailing slash that the effect's log line carries.
std::string resourcesOf(const std::string& bundle) { return bundle + "/Contents/Resources/"; }

class GlobalLife : public ::testing::TestWithParam<qvtest::Setting> {
protected:
    // Every parameterised test gets a fresh effect loaded in its own form and host, with nothing
    // set up yet.
    LoadedEffect fx{GetParam().form, GetParam().mode};
    bool premiere() const { return GetParam().mode == HostMode::Premiere; }
    bool windows() const { return GetParam().form == Form::Windows; }
};
INSTANTIATE_TEST_SUITE_P(Settings, GlobalLife, ::testing::ValuesIn(qvtest::allSettings()), qvtest::settingName);

TEST_P(GlobalLife, SetUpKeepsThePictureAndSetDownGivesEverythingBack) {
    ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
    const PF_OutData& out = fx.effect.outData();
    // Version and flags are pinned exactly, so any change to what the effect declares shows up
    // here.
    EXPECT_EQ(out.my_version, 0x00088001u);
    EXPECT_EQ(out.out_flags, 0x06008404);
    EXPECT_EQ(out.out_flags2, 0x0B001408);
    EXPECT_STREQ(out.return_msg, "");

    // The global data stays locked while the effect is loaded; the picture's pixels are not locked.
    const GlobalData* data = fx.globalData();
    ASSERT_NE(data, nullptr);
    // The global data stays locked once between set-up and set-down.
    EXPECT_EQ(fx.app.handles().lockCount(fx.effect.inData().global_data), 1);
    EXPECT_EQ(fx.app.handles().size(fx.effect.inData().global_data), sizeof(GlobalData));
    ASSERT_NE(data->aboutImage, nullptr);
    const DrawbotCachedImage& image = *data->aboutImage;
    EXPECT_EQ(image.width, 250);
    EXPECT_EQ(image.height, 70);
    EXPECT_EQ(image.channels, windows() ? 4 : 3);
    EXPECT_EQ(image.pixelLayout, windows() ? 3 : 0);
    // The handle size is width times height times channels: 250 × 70 × 4 = 70000 on Windows and
    // 250 × 70 × 3 = 52500 on macOS.
    EXPECT_EQ(fx.app.handles().size(image.pixels), windows() ? 70000u : 52500u);
    EXPECT_EQ(fx.app.handles().lockCount(image.pixels), 0);
    // Exactly two handles are live: the global data and the picture's pixels.
    EXPECT_EQ(fx.app.handles().live(), 2u);

    // After Effects registers the effect with AEGP; Premiere Pro is told the one pixel format.
    if (premiere()) {
        EXPECT_EQ(data->pluginId, 0);
        EXPECT_TRUE(fx.app.aegp().registeredPlugins().empty());
        EXPECT_EQ(fx.effect.supportedPixelFormats(), std::vector<PrPixelFormat>{0x62675241});
    } else {
        EXPECT_EQ(data->pluginId, 1);
        EXPECT_EQ(fx.app.aegp().registeredPlugins(), std::vector<std::string>{"Quorvalline"});
        EXPECT_TRUE(fx.effect.supportedPixelFormats().empty());
    }

    // The log folder lies directly under the home path for Windows and under Desktop for macOS,
    // and set-up creates it.
    std::vector<std::string> expected{"KWT :: Folder \"" + fx.home.str() +
                                          (windows() ? "/Vantorell/" : "/Desktop/Vantorell/") +
                                          "\" doesn't exist. Creating...",
                                      "KWT :: Welcome!",
                                      std::string("KWT :: Quorvalline, v1.1.0 in ") + (premiere() ? "Premiere" : "AE") +
                                          "13.28"};
    // Only macOS logs the folder it reads its resources from.
    if (!windows()) expected.push_back("KWT :: Resources: " + resourcesOf(qvtest::macModulePath()));
    EXPECT_EQ(fx.log(), expected);

    ASSERT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
    expected.push_back("KWT :: Clean data");
    EXPECT_EQ(fx.log(), expected);
    EXPECT_EQ(fx.app.handles().live(), 0u);
    EXPECT_EQ(fx.app.handles().misuses(), 0);
    EXPECT_EQ(fx.app.suites().outstanding(), 0);
    // Set-down clears the host's global_data pointer as well as freeing its handle.
    EXPECT_EQ(fx.effect.inData().global_data, nullptr);
}

TEST_P(GlobalLife, WelcomeLineCarriesTheHostsInterfaceVersion) {
    fx.app.setInterfaceVersion({14, 2});
    ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
    const std::vector<std::string> log = fx.log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2], premiere() ? "KWT :: Quorvalline, v1.1.0 in Premiere14.2" : "KWT :: Quorvalline, v1.1.0 in AE14.2");
}

TEST_P(GlobalLife, AboutTextInAfterEffectsOnly) {
    EXPECT_EQ(fx.effect.about(), PF_Err_NONE);
    // About answers only in After Effects, with lines ended by carriage returns; Premiere acquires
    // no ANSI suite for it.
    EXPECT_EQ(fx.effect.returnMessage(), premiere() ? "" : "Quorvalline, v1.1\rQuorvalline\r");
    EXPECT_EQ(fx.app.suites().acquisitions(kPFANSISuite, kPFANSISuiteVersion1), premiere() ? 0 : 1);
    EXPECT_EQ(fx.app.suites().outstanding(), 0);
}

TEST_P(GlobalLife, WithoutALogFolderSetUpReportsWhyAndGoesOn) {
    // macOS: no home folder; Windows: no temporary folder.
    if (windows()) {
        qvWin32FailGetTempPath(1);
    } else {
        // An empty optional unsets HOME for the effect.
        fx.homeEnv.emplace("HOME", std::nullopt);
    }
    const PF_Err err = fx.effect.globalSetup();
    qvWin32FailGetTempPath(0);
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_EQ(fx.effect.returnMessage(),
              windows() ? "Failed to get temp path on Windows." : "Failed to get HOME environment variable.");
    EXPECT_EQ(fx.effect.outData().out_flags, 0x06008404);  // no request to show the message
    ASSERT_NE(fx.globalData(), nullptr);
    EXPECT_NE(fx.globalData()->aboutImage, nullptr);
    // With no log folder found, set-up creates no folder anywhere.
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "Vantorell"));
    EXPECT_FALSE(std::filesystem::exists(fx.home.path() / "Desktop"));
    EXPECT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(fx.app.handles().live(), 0u);
}

TEST_P(GlobalLife, NoGlobalHandleFailsSetUpAndLeavesSetDownNothingToFree) {
    // The first new handle is the global data's, so set-up has nowhere to keep anything.
    fx.app.faults().fail("host_new_handle", PF_Err_OUT_OF_MEMORY, 1, 1);
    EXPECT_EQ(fx.effect.globalSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(fx.effect.inData().global_data, nullptr);
    EXPECT_EQ(fx.app.handles().live(), 0u);
    const std::vector<std::string> log = fx.log();
    EXPECT_TRUE(qvtest::containsErrorLine(
        log, qvtest::errorLine("Quorvalline.cpp", "GlobalSetup", "Global Data Handle memory allocation failed")));
    EXPECT_TRUE(qvtest::containsErrorLine(
        log, qvtest::errorLine("Quorvalline.cpp", "EffectMain",
                               "PF_Cmd_GLOBAL_SETUP. Code: PF_Err_INTERNAL_STRUCT_DAMAGED (512)")));

    // Set-down with no global data still logs its closing line and misuses no handle.
    EXPECT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(fx.log().back(), "KWT :: Clean data");
    EXPECT_EQ(fx.app.handles().misuses(), 0);
}

// A global handle that cannot be locked holds no global data: set-up gives it back, and set-down has nothing to
// unlock or free.
TEST_P(GlobalLife, UnlockableGlobalHandleFailsSetUpAndIsGivenBack) {
    // The global handle is allocated, but its first lock fails, so set-up must free the handle
    // again, as the live count of 0 shows.
    fx.app.faults().fail("host_lock_handle", PF_Err_OUT_OF_MEMORY, 1, 1);
    EXPECT_EQ(fx.effect.globalSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(fx.effect.inData().global_data, nullptr);
    EXPECT_EQ(fx.app.handles().live(), 0u);
    EXPECT_TRUE(qvtest::containsErrorLine(
        fx.log(), qvtest::errorLine("Quorvalline.cpp", "GlobalSetup", "Global Data memory allocation failed")));
    EXPECT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(fx.log().back(), "KWT :: Clean data");
    EXPECT_EQ(fx.app.handles().live(), 0u);
    EXPECT_EQ(fx.app.handles().misuses(), 0);
}

// A host's text copy need not know the record's size: this one notes the longest text it is handed (and copies
// no more than the record holds, so that the test itself stays within it).
size_t longestCopied = 0;
// Stands in for the host's ANSI strcpy; because longestCopied is shared across parameter runs,
// each test resets it before use.
A_char* notingCopy(A_char* dest, const A_char* src) {
    longestCopied = std::max(longestCopied, std::strlen(src));
    // snprintf copies at most PF_MAX_EFFECT_MSG_LEN characters and always ends the text.
    std::snprintf(dest, PF_MAX_EFFECT_MSG_LEN + 1, "%s", src);
    return dest;
}

TEST_P(GlobalLife, ALogPathTooLongIsReportedCutToTheReturnMessage) {
    // 250 characters: a temporary folder that Windows gives whole, with no room for the log's folder below it.
    const std::filesystem::path deep =
        fx.home.path() / std::string(120, 'd') / std::string(250 - fx.home.str().size() - 122, 'e');
    std::filesystem::create_directories(deep);
    (windows() ? fx.tmpEnv : fx.homeEnv).emplace(windows() ? "TMPDIR" : "HOME", deep.string());
    longestCopied = 0;
    fx.effect.inData().utils->ansi.strcpy = notingCopy;
    EXPECT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
    const std::string folder = (deep / (windows() ? "Vantorell" : "Desktop/Vantorell")).string() + "/";
    const std::string message =
        "An error occurred in LoggerInit: Log folder path is longer than 259 characters: " + folder;
    ASSERT_GT(message.size(), 255u);
    // The effect cuts the message to 255 characters before handing it to the host's copy, since
    // the longest text the copy received is exactly that long.
    EXPECT_EQ(longestCopied, 255u);
    EXPECT_EQ(fx.effect.returnMessage(), message.substr(0, 255));
    EXPECT_EQ(fx.effect.outData().out_flags, 0x06008404);
    ASSERT_NE(fx.globalData(), nullptr);
    EXPECT_NE(fx.globalData()->aboutImage, nullptr);
    // The over-long path stops set-up before any folder is made, yet the picture still loads.
    EXPECT_FALSE(std::filesystem::exists(deep / (windows() ? "Vantorell" : "Desktop")));
    EXPECT_EQ(fx.effect.globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(fx.app.handles().live(), 0u);
}

TEST_P(GlobalLife, FailedAegpRegistrationIsNeitherLoggedNorReported) {
    fx.app.faults().fail("AEGP_RegisterWithAEGP", PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
    // Premiere never calls AEGP registration, while After Effects calls it once and then carries
    // on with pluginId 0.
    EXPECT_EQ(fx.app.faults().calls("AEGP_RegisterWithAEGP"), premiere() ? 0 : 1);
    EXPECT_EQ(fx.globalData()->pluginId, 0);
    EXPECT_NE(fx.globalData()->aboutImage, nullptr);
    for (const std::string& line : fx.log()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

// No fixture member: each case builds its own effect, because a withheld suite must not spill into
// the next case.
class MissingSuites : public ::testing::TestWithParam<qvtest::Setting> {
protected:
    bool premiere() const { return GetParam().mode == HostMode::Premiere; }
};
INSTANTIATE_TEST_SUITE_P(Settings, MissingSuites, ::testing::ValuesIn(qvtest::allSettings()), qvtest::settingName);

TEST_P(MissingSuites, EndTheCommandWithTheirCodes) {
    struct Case {
        const char* suite;
        int32_t version;
        PF_Cmd cmd;
        PF_Err expected;  // 0: this host's command does not ask for the suite
        const char* text;
    };
    const Case cases[] = {
        {kPFHandleSuite, kPFHandleSuiteVersion1, PF_Cmd_GLOBAL_SETUP, PF_Err_BAD_CALLBACK_PARAM,
         "PF_Err_BAD_CALLBACK_PARAM (516)"},
        {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, PF_Cmd_GLOBAL_SETUP,
         premiere() ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM, "PF_Err_BAD_CALLBACK_PARAM (516)"},
        {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, PF_Cmd_GLOBAL_SETUP,
         premiere() ? A_Err_MISSING_SUITE : PF_Err_NONE, "PF_Err?UNKNOWN (13)"},
        {kPFANSISuite, kPFANSISuiteVersion1, PF_Cmd_ABOUT, premiere() ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM,
         "PF_Err_BAD_CALLBACK_PARAM (516)"},
        {kPFHandleSuite, kPFHandleSuiteVersion1, PF_Cmd_GLOBAL_SETDOWN, PF_Err_BAD_CALLBACK_PARAM,
         "PF_Err_BAD_CALLBACK_PARAM (516)"},
    };
    for (const Case& c : cases) {
        LoadedEffect effect(GetParam().form, GetParam().mode);
        // Commands other than set-up need set-up done first, while every suite is still offered.
        if (c.cmd != PF_Cmd_GLOBAL_SETUP) {
            ASSERT_EQ(effect.effect.globalSetup(), PF_Err_NONE);
        }
        // The handle is saved so that, after a failed set-down, the real set-down below can still
        // reach and free it.
        PF_Handle globalData = effect.effect.inData().global_data;
        effect.app.suites().withhold(c.suite, c.version);
        EXPECT_EQ(effect.effect.send(c.cmd), c.expected) << c.suite;
        // Every suite the effect acquired is released even when the command ends in an error.
        EXPECT_EQ(effect.app.suites().outstanding(), 0) << c.suite;
        if (c.expected != PF_Err_NONE) {
            EXPECT_TRUE(qvtest::containsErrorLine(
                effect.log(), qvtest::errorLine("Quorvalline.cpp", "EffectMain",
                                                "Try Catch Exception code at event " + CMD_NAMES[c.cmd] + " is " +
                                                    c.text)))
                << c.suite;
        }
        if (c.expected == A_Err_MISSING_SUITE) {
            EXPECT_EQ(effect.effect.returnMessage(), "Not able to acquire AEFX Suite.");
            EXPECT_TRUE(effect.effect.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        }
        // Whatever set-up had allocated, set-down frees once the host offers its suites again.
        effect.app.suites().restore(c.suite, c.version);
        if (c.cmd == PF_Cmd_GLOBAL_SETDOWN) effect.effect.inData().global_data = globalData;
        // With the suites offered again, this set-down must leave no handle alive, whatever stage
        // the failed command reached.
        EXPECT_EQ(effect.effect.globalSetdown(), PF_Err_NONE);
        EXPECT_EQ(effect.app.handles().live(), 0u) << c.suite;
    }
}

}  // namespace
