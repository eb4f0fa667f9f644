/*
 * Loads a plug-in module with dlopen, either from a single library file (Windows form) or from a
 * folder bundle whose executable its Info.plist names (macOS form). The constructor settles the
 * form, finds the executable, checks its file with moduleFileFault and opens it. It then reads the
 * property list, taking it from the bundle's .rsrc file before loading or from the loaded
 * library's PIPL resource after loading. Last it looks up the entry point the list names plus
 * PluginDataEntryFunction. Each failure throws HostError through fail, naming the path.
 */
#include "PluginModule.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "HostError.h"
#include "ModuleFileCheck.h"
#include "NSBundle.h"
#include "ShownText.h"
#include "Win32.h"

namespace host {
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty vector rather than an error.
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ThreadSanitizer runs the handlers a module registers with atexit (the CUDA runtime's registration code does, in
// the Windows form) when the process exits, not when the module is unloaded: under it, modules stay mapped until
// then, so that those handlers still find their code.
#if defined(__SANITIZE_THREAD__)
constexpr int kUnloadMode = RTLD_NODELETE;
#else
constexpr int kUnloadMode = 0;
#endif

std::string hostFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Falls back to the current folder when /proc/self/exe cannot be read.
    return ec ? "." : exe.parent_path().string();
}

}  // namespace

std::string entryPointName(const pipl::Decoded& list, PluginForm form) {
    const uint32_t key = pipl::code(form == PluginForm::Windows ? "8664" : "mi64");
    for (const pipl::Property& p : list.properties) {
        if (p.key != key || p.data.empty()) continue;
        if (form == PluginForm::MacOS) {  // a counted name
            // The first byte counts the name's length, clamped to the bytes that follow: data {3,
            // 'a', 'b'} gives "ab".
            return std::string(p.data.begin() + 1, p.data.begin() + 1 + std::min<size_t>(p.data[0], p.data.size() - 1));
        }
        const auto end = std::find(p.data.begin(), p.data.end(), uint8_t(0));
        if (end == p.data.end()) throw std::runtime_error("the entry point's name has no terminating zero");
        return std::string(p.data.begin(), end);
    }
    return "";
}

std::string defaultWindowsModulePath() { return hostFolder() + "/Quorvalline.aex"; }
std::string defaultMacModulePath() { return hostFolder() + "/Quorvalline.plugin"; }

PluginModule::PluginModule(const std::string& path) : path_(path) {
    std::error_code ec;
    // fail never returns, so the constructor stops here.
    if (path.empty() || !fs::exists(path, ec)) fail("no such file or folder");
    // A folder is taken as the macOS bundle; anything else is taken as the Windows library.
    form_ = fs::is_directory(path, ec) ? PluginForm::MacOS : PluginForm::Windows;
    if (form_ == PluginForm::MacOS) {
        const NSBundle* bundle = NSBundle::bundleWithPath(path.c_str());
        const NSString* executable = bundle ? bundle->executablePath() : nullptr;
        if (!executable) fail("the bundle has no Contents/Info.plist naming its executable");
        executable_ = executable->UTF8String();
        readBundlePropertyList();
    } else {
        executable_ = fs::absolute(path).string();
    }
    // The file check runs before dlopen, so a cut-short file fails with a message instead of
    // faulting when it is mapped.
    if (const std::string fault = moduleFileFault(executable_); !fault.empty()) fail(fault);
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's text;
    // RTLD_LOCAL keeps the module's symbols out of global lookup.
    handle_ = dlopen(executable_.c_str(), RTLD_NOW | RTLD_LOCAL | kUnloadMode);
    if (!handle_) fail(dlerror());
    // The resource lookup needs the library already loaded, so it follows dlopen.
    if (form_ == PluginForm::Windows) readWindowsPropertyList();
    findEntryPoints();
}

PluginModule::~PluginModule() {
    // The library is closed only when dlopen succeeded.
    if (handle_) dlclose(handle_);
}

void PluginModule::fail(const std::string& reason) const {
    throw HostError("cannot load plug-in " + host::quoted(path_) + ": " + reason);
}

pipl::ByteOrder PluginModule::propertyListByteOrder() const {
    return form_ == PluginForm::Windows ? pipl::ByteOrder::Little : pipl::ByteOrder::Big;
}

pipl::Decoded PluginModule::propertyList() const { return pipl::decode(propertyList_, propertyListByteOrder()); }

void PluginModule::readWindowsPropertyList() {
    HMODULE module = nullptr;
    // Finds the library dlopen loaded without adding a reference to it, so nothing needs
    // releasing.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, executable_.c_str(), &module)) {
        fail("the loaded library cannot be found among the process's modules");
    }
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(16000), "PIPL");
    if (!resource) fail("the library has no PIPL resource 16000");
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    if (!bytes) fail("the PIPL resource cannot be read");
    propertyList_.assign(bytes, bytes + SizeofResource(module, resource));
}

void PluginModule::readBundlePropertyList() {
    const fs::path resources = fs::path(path_) / "Contents" / "Resources";
    std::error_code ec;
    // The first .rsrc file in directory order is taken. A missing Resources folder sets ec and
    // yields an empty loop, which reaches the failure below.
    for (const auto& file : fs::directory_iterator(resources, ec)) {
        if (file.path().extension() == ".rsrc") {
            propertyList_ = readFile(file.path());
            return;
        }
    }
    fail("the bundle has no property-list resource in Contents/Resources");
}

void PluginModule::findEntryPoints() {
    // Any std::exception thrown while decoding the list or reading the name is reported as a
    // damaged property list.
    try {
        entryPoint_ = host::entryPointName(propertyList(), form_);
    } catch (const std::exception& e) {
        fail(std::string("its property list is damaged: ") + e.what());
    }
    if (entryPoint_.empty()) fail("its property list names no entry point for this machine");
    effectMain_ = reinterpret_cast<EffectMainFunc>(symbol(entryPoint_.c_str()));
    if (!effectMain_) fail("it does not export its entry point " + host::quoted(entryPoint_));
    // Both entry points are required; a module lacking either one fails to load.
    pluginDataEntry_ = reinterpret_cast<PluginDataEntryFunc>(symbol("PluginDataEntryFunction"));
    if (!pluginDataEntry_) fail("it does not export 'PluginDataEntryFunction'");
}

void* PluginModule::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace host
