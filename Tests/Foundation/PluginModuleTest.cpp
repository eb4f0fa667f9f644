// The built modules as a host sees them: registration, property list, exports, and commands without a handler.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "EffectInstance.h"
#include "HostError.h"
#include "PluginModule.h"
#include "Registration.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;

// Runs nm on the file through a shell pipe and collects the names of the defined dynamic symbols.
// If popen fails, the loop never runs and the set comes back empty.
std::set<std::string> definedDynamicSymbols(const std::string& file) {
    std::set<std::string> symbols;
    FILE* pipe = popen(("nm -D --defined-only '" + file + "'").c_str(), "r");
    char line[512];
    while (pipe && std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        // Strips the trailing newline. A line holding only "\n" gives npos + 1, which wraps to 0
        // and erases the whole line.
        text.erase(text.find_last_not_of("\n") + 1);
        // Keeps the text after the last space, which is the symbol name: "0000000000001120 T
        // EffectMain" gives "EffectMain".
        symbols.insert(text.substr(text.rfind(' ') + 1));
    }
    if (pipe) pclose(pipe);
    return symbols;
}

// Parameterised on a module path, so each TEST_P below runs once against the Windows library and
// once against the macOS bundle.
class BothForms : public ::testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Forms, BothForms, ::testing::Values(qvtest::windowsModulePath(), qvtest::macModulePath()));

// Registration is repeated with four callback answers, the last being the most negative 32-bit
// value. Each time the result must be the callback's own answer, the callback must run exactly
// once, and the nine registered values must stay the same.
TEST_P(BothForms, RegistersItsNineValuesAndReturnsTheCallbacksAnswer) {
    host::HostApplication app;
    const host::PluginModule module(GetParam());
    for (PF_Err answer : std::vector<PF_Err>{PF_Err_NONE, PF_Err_OUT_OF_MEMORY, PF_Err_BAD_CALLBACK_PARAM, A_long(0x80000000u)}) {
        const host::Registration r = host::registerPlugin(module, app.basicSuite(), answer);
        EXPECT_EQ(r.result, answer);
        EXPECT_EQ(r.callbackCalls, 1);
        EXPECT_NE(r.dataPointer, nullptr);
        EXPECT_EQ(r.name, "Quorvalline");
        EXPECT_EQ(r.matchName, "VNTRL_Quorvalline");
        EXPECT_EQ(r.category, "Vantorell");
        EXPECT_EQ(r.entryPoint, "EffectMain");
        EXPECT_EQ(r.kind, 0x65464B54);
        EXPECT_EQ(r.interfaceVersionMajor, 13);
        EXPECT_EQ(r.interfaceVersionMinor, 28);
        EXPECT_EQ(r.reservedInfo, 8);
    }
}

// HOME and TMPDIR both point at a temporary folder, so any log the module might start lands there.
// The codes include a negative value and values at or past the size of the command-name table, all
// of which must return no error. Neither standard output nor the debugger output may receive
// anything.
TEST_P(BothForms, CommandsWithoutHandlerReturnNoErrorAndLogNothing) {
    qvtest::TempDir home;
    qvtest::ScopedEnv homeEnv("HOME", home.str()), tmpEnv("TMPDIR", home.str());
    host::HostApplication app;
    const host::PluginModule module(GetParam());
    host::EffectInstance effect(app, module);
    qvtest::DebugOutputCapture debug;
    qvtest::StreamCapture out(1);
    for (A_long cmd : {2, 5, 6, 7, 8, 9, 10, 12, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 34, -7, 35, 4096}) {
        EXPECT_EQ(effect.send(PF_Cmd(cmd)), PF_Err_NONE) << cmd;
    }
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(debug.joined(), "");
}

// Walks the property list byte by byte: a 10-byte header, then for each property a 16-byte head
// (the "MIB8" marker, the key, four zero bytes, a little-endian length) followed by its data and
// padding.
TEST(WindowsLibrary, CarriesItsPropertyListByteForByte) {
    host::HostApplication app;
    const host::PluginModule module(qvtest::windowsModulePath());
    const std::vector<uint8_t>& bytes = module.propertyListBytes();

    // Header: version 1, reserved 0, twelve properties, all little-endian.
    const std::vector<uint8_t> header{1, 0, 0, 0, 0, 0, 12, 0, 0, 0};
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), header);

    struct Expected {
        std::string key;  // as stored: the code's bytes reversed
        uint32_t length;
        std::vector<uint8_t> data;  // the data followed by its padding
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // A counted string is a length byte, then the characters, then zero padding. "Vantorell" gives
    // 1 + 9 = 10 bytes plus 2 of padding, which is 12 and fits the slot.
    auto counted = [&](const std::string& s, size_t padding) {
        std::vector<uint8_t> d{uint8_t(s.size())};
        for (char c : s) d.push_back(uint8_t(c));
        d.insert(d.end(), padding, 0);
        return d;
    };
    const Expected expected[] = {
        {"dnik", 4, text("TKFe")},
        {"eman", 12, counted("Quorvalline", 0)},
        {"gtac", 12, counted("Vantorell", 2)},
        {"4668", 12, text(std::string("EffectMain\0\0", 12))},
        {"RVPe", 4, {2, 0, 0, 0}},
        {"RVSe", 4, {13, 0, 28, 0}},
        {"REVe", 4, {0x01, 0x80, 0x08, 0x00}},
        {"FNIe", 2, {0, 0, 0, 0}},
        {"OLGe", 4, {0x04, 0x84, 0x00, 0x06}},
        {"2LGe", 4, {0x08, 0x14, 0x00, 0x0B}},
        {"ANMe", 20, counted("VNTRL_Quorvalline", 2)},
        {"LFea", 4, {8, 0, 0, 0}},
    };
    size_t at = 10;
    for (const Expected& property : expected) {
        // Checked before any read, so a short list stops the test instead of indexing past the
        // vector.
        ASSERT_LE(at + 16 + property.data.size(), bytes.size()) << property.key;
        EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + 4), "MIB8") << property.key;
        EXPECT_EQ(std::string(bytes.begin() + at + 4, bytes.begin() + at + 8), property.key);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 12), std::vector<uint8_t>(4, 0));
        // The top byte is widened to uint32_t before the shift by 24. Otherwise it would be
        // shifted as an int, and a byte of 0x80 or more would overflow.
        const uint32_t length = bytes[at + 12] | bytes[at + 13] << 8 | bytes[at + 14] << 16 | uint32_t(bytes[at + 15]) << 24;
        EXPECT_EQ(length, property.length) << property.key;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at + 16, bytes.begin() + at + 16 + property.data.size()),
                  property.data)
            << property.key;
        // The walk advances by the padded data size, not by the stored length. For "FNIe" the
        // length is 2, but the step is 16 + 4.
        at += 16 + property.data.size();
    }
    // Ending exactly at the end rules out trailing bytes after the twelfth property.
    EXPECT_EQ(at, bytes.size());
}

// Decodes both property lists into text lines and compares them. The bundle carries two code
// entries at indexes 3 and 4 and the library carries one at index 3; once those are erased, every
// other line must match.
TEST(MacBundle, HasTheBundleLayoutAndTheSameRegistrationValues) {
    const fs::path contents = fs::path(qvtest::macModulePath()) / "Contents";
    EXPECT_TRUE(fs::is_regular_file(contents / "MacOS" / "Quorvalline.so"));
    EXPECT_NE(qvtest::readText(contents / "Info.plist").find("<string>com.vtl.quorvalline</string>"), std::string::npos);

    host::HostApplication app;
    const host::PluginModule bundle(qvtest::macModulePath());
    const host::PluginModule library(qvtest::windowsModulePath());
    std::vector<std::string> bundleLines = pipl::describe(bundle.propertyList(), bundle.propertyListByteOrder());
    std::vector<std::string> libraryLines = pipl::describe(library.propertyList(), library.propertyListByteOrder());
    // The same values; only the code entry differs: Intel and Apple silicon entries in place of the Windows one.
    EXPECT_EQ(bundleLines[3], "mi64  \"EffectMain\"");
    EXPECT_EQ(bundleLines[4], "ma64  \"EffectMain\"");
    EXPECT_EQ(libraryLines[3], "8664  \"EffectMain\"");
    bundleLines.erase(bundleLines.begin() + 3, bundleLines.begin() + 5);
    libraryLines.erase(libraryLines.begin() + 3);
    EXPECT_EQ(bundleLines, libraryLines);
}

// The sets must match exactly, so any extra exported symbol fails the test. Only the Windows form
// exports NvOptimusEnablementCuda.
TEST(Exports, EachModuleShowsItsExportsAndNothingElse) {
    EXPECT_EQ(definedDynamicSymbols(qvtest::windowsModulePath()),
              (std::set<std::string>{"EffectMain", "PluginDataEntryFunction", "xGPUFilterEntry",
                                     "NvOptimusEnablementCuda"}));
    EXPECT_EQ(definedDynamicSymbols(qvtest::macModulePath() + "/Contents/MacOS/Quorvalline.so"),
              (std::set<std::string>{"EffectMain", "PluginDataEntryFunction", "xGPUFilterEntry"}));

    host::HostApplication app;
    const host::PluginModule library(qvtest::windowsModulePath());
    // The symbol is a data export. Its address is read as a 32-bit integer, which must hold 1.
    const auto* optimus = static_cast<const int32_t*>(library.symbol("NvOptimusEnablementCuda"));
    ASSERT_NE(optimus, nullptr);
    EXPECT_EQ(*optimus, 1);
}

// Each path must make the constructor throw a HostError whose message holds the quoted path and
// the reason. A constructor that returns normally is recorded as a failure. The broken bundle
// copies the real bundle's Info.plist and resource, but its executable is the platform library,
// which lacks EffectMain.
TEST(Loading, UnusableModulesFailWithThePathAndTheReason) {
    qvtest::TempDir dir;
    // A bundle whose executable does not export the entry point its property list names.
    const fs::path bundle = dir.path() / "Broken.plugin" / "Contents";
    fs::create_directories(bundle / "MacOS");
    fs::create_directories(bundle / "Resources");
    fs::copy_file(fs::path(qvtest::macModulePath()) / "Contents" / "Info.plist", bundle / "Info.plist");
    fs::copy_file(fs::path(qvtest::macModulePath()) / "Contents" / "Resources" / "Quorvalline.rsrc",
                  bundle / "Resources" / "Quorvalline.rsrc");
    fs::copy_file(fs::path(qvtest::windowsModulePath()).parent_path() / "platform" / "libqv_win32.so",
                  bundle / "MacOS" / "Quorvalline.so");
    std::ofstream(dir.path() / "not-a-module.aex") << "text";

    const std::pair<std::string, std::string> cases[] = {
        {(dir.path() / "missing.aex").string(), "no such file or folder"},
        {(dir.path() / "not-a-module.aex").string(), "file too short"},
        {(dir.path() / "Broken.plugin").string(), "does not export its entry point 'EffectMain'"},
        {(fs::path(qvtest::windowsModulePath()).parent_path() / "platform" / "libqv_win32.so").string(),
         "the library has no PIPL resource 16000"},
    };
    host::HostApplication app;
    for (const auto& [path, reason] : cases) {
        try {
            host::PluginModule module(path);
            ADD_FAILURE() << path;
        } catch (const host::HostError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("'" + path + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
    }
}

// The Windows form names its entry point with a zero-terminated name, the macOS form with a counted one; a name that
// runs to the end of its property without its zero was once read on past it.
TEST(Loading, TheEntryPointsNameIsReadWithinItsProperty) {
    // Builds a decoded list that holds a single property with the given key and raw data.
    auto listOf = [](const char (&key)[5], std::vector<uint8_t> data) {
        pipl::Decoded list;
        pipl::Property property;
        property.key = pipl::code(key);
        property.data = std::move(data);
        list.properties.push_back(property);
        return list;
    };
    const std::vector<uint8_t> effectMain{'E', 'f', 'f', 'e', 'c', 't', 'M', 'a', 'i', 'n'};
    std::vector<uint8_t> terminated = effectMain;
    terminated.insert(terminated.end(), {0, 0});
    std::vector<uint8_t> counted{10};
    counted.insert(counted.end(), effectMain.begin(), effectMain.end());
    // The count byte says 40, but only two characters follow. The name is cut at the end of the
    // data, giving "Ef".
    std::vector<uint8_t> overcounted{40, 'E', 'f'};
    EXPECT_EQ(host::entryPointName(listOf("8664", terminated), host::PluginForm::Windows), "EffectMain");
    EXPECT_EQ(host::entryPointName(listOf("mi64", counted), host::PluginForm::MacOS), "EffectMain");
    EXPECT_EQ(host::entryPointName(listOf("mi64", overcounted), host::PluginForm::MacOS), "Ef");
    // Read as the Windows form, a list that holds only a mi64 entry gives an empty name rather
    // than an error.
    EXPECT_EQ(host::entryPointName(listOf("mi64", counted), host::PluginForm::Windows), "");
    try {
        // The ten characters fill the whole property with no zero after them, so the Windows form
        // must throw instead of returning a name.
        host::entryPointName(listOf("8664", effectMain), host::PluginForm::Windows);
        ADD_FAILURE() << "a name without its terminating zero";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the entry point's name has no terminating zero");
    }
}

// Loading maps a module's segments from its file: one cut short once ended the host with SIGBUS.
TEST(Loading, AModuleFileCutShortFailsWithAMessage) {
    qvtest::TempDir dir;
    fs::copy_file(qvtest::windowsModulePath(), dir.path() / "Cut.aex");
    fs::copy(qvtest::macModulePath(), dir.path() / "Cut.plugin", fs::copy_options::recursive);
    const fs::path executables[] = {dir.path() / "Cut.aex", dir.path() / "Cut.plugin/Contents/MacOS/Quorvalline.so"};
    // Each executable is cut to three fifths of its size: a 1000-byte file becomes 600 bytes.
    for (const fs::path& executable : executables) fs::resize_file(executable, fs::file_size(executable) * 3 / 5);
    host::HostApplication app;
    for (const char* module : {"Cut.aex", "Cut.plugin"}) {
        const std::string path = (dir.path() / module).string();
        try {
            host::PluginModule loaded(path);
            ADD_FAILURE() << path;
        } catch (const host::HostError& e) {
            // rfind starting at position 0 can only match at the start, so this checks that the
            // message begins with the quoted path and the cut-short notice.
            EXPECT_EQ(std::string(e.what()).rfind("cannot load plug-in '" + path + "': the file is cut short: it holds ", 0),
                      0u)
                << e.what();
        }
    }
}

}  // namespace
