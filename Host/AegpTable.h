// What the host's AEGP layer hands out: plug-in ids at registration, and effect references that each must be
// disposed of, counted so that a test can see every one given back.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AEGP_Suites.h"

namespace host {

class AegpTable {
public:
    // A new plug-in id, counting from 1.
    AEGP_PluginID registerPlugin(const std::string& name);
    // Names of the registered plug-ins, by id from 1.
    std::vector<std::string> registeredPlugins() const;

    AEGP_EffectRefH newEffect(AEGP_PluginID plugin, PF_ProgPtr effect);
    // False for a reference the host did not hand out or already took back.
    bool disposeEffect(AEGP_EffectRefH effect);
    long liveEffects() const;
    // The plug-in id of every effect reference made so far, in order.
    std::vector<AEGP_PluginID> effectsMadeFor() const;

private:
    struct EffectRecord {
        AEGP_PluginID plugin;
        PF_ProgPtr effect;
    };
    mutable std::mutex mutex_;
    std::vector<std::string> plugins_;
    std::map<AEGP_EffectRefH, std::unique_ptr<EffectRecord>> effects_;
    std::vector<AEGP_PluginID> effectHistory_;
};

}  // namespace host
