// A plug-in module loaded into the host: the Windows library (a .aex file) or the macOS bundle (a .plugin
// folder). The host reads the module's property list, loads its code and finds the entry points it declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "PiPL.h"
#include "SPBasic.h"

namespace host {

enum class PluginForm { Windows, MacOS };

using EffectMainFunc = PF_Err (*)(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);
using PluginDataEntryFunc = PF_Err (*)(PF_PluginDataPtr, PF_PluginDataCB, SPBasicSuite*, const char*, const char*);

class PluginModule {
public:
    // Loads the module at `path`; throws HostError naming the path and the reason when it cannot.
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    PluginForm form() const { return form_; }
    const std::string& path() const { return path_; }
    const std::string& executablePath() const { return executable_; }
    const std::vector<uint8_t>& propertyListBytes() const { return propertyList_; }
    pipl::ByteOrder propertyListByteOrder() const;
    pipl::Decoded propertyList() const;
    const std::string& entryPointName() const { return entryPoint_; }

    EffectMainFunc effectMain() const { return effectMain_; }
    PluginDataEntryFunc pluginDataEntry() const { return pluginDataEntry_; }
    // Any exported symbol, or null.
    void* symbol(const char* name) const;

private:
    void readWindowsPropertyList();
    void readBundlePropertyList();
    void findEntryPoints();
    [[noreturn]] void fail(const std::string& reason) const;

    std::string path_;
    std::string executable_;
    PluginForm form_;
    void* handle_ = nullptr;
    std::vector<uint8_t> propertyList_;
    std::string entryPoint_;
    EffectMainFunc effectMain_ = nullptr;
    PluginDataEntryFunc pluginDataEntry_ = nullptr;
};

// The entry point a module's property list names for this machine: a zero-terminated name in the Windows form's
// "8664" property, a counted one in the macOS form's "mi64"; "" when it names none. Throws std::runtime_error when
// the name runs to the end of its property without its terminating zero.
std::string entryPointName(const pipl::Decoded& list, PluginForm form);

// The default locations of the two forms, beside the running host program.
std::string defaultWindowsModulePath();
std::string defaultMacModulePath();

}  // namespace host
