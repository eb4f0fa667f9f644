/*
 * Keeps a mutex-guarded list of plug-in names, a map of live effect references, and a record of
 * which plug-in each reference was made for.
 */
#include "AegpTable.h"

namespace host {

AEGP_PluginID AegpTable::registerPlugin(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    plugins_.push_back(name);
    // The size after the push is the id, so the first plug-in gets 1 and id n names plugins_[n -
    // 1].
    return static_cast<AEGP_PluginID>(plugins_.size());
}

std::vector<std::string> AegpTable::registeredPlugins() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plugins_;
}

AEGP_EffectRefH AegpTable::newEffect(AEGP_PluginID plugin, PF_ProgPtr effect) {
    auto record = std::make_unique<EffectRecord>(EffectRecord{plugin, effect});
    auto* ref = reinterpret_cast<AEGP_EffectRefH>(record.get());
    std::lock_guard<std::mutex> lock(mutex_);
    effects_.emplace(ref, std::move(record));
    // The history keeps the plug-in even after the effect is disposed of.
    effectHistory_.push_back(plugin);
    return ref;
}

bool AegpTable::disposeEffect(AEGP_EffectRefH effect) {
    std::lock_guard<std::mutex> lock(mutex_);
    return effects_.erase(effect) == 1;
}

long AegpTable::liveEffects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<long>(effects_.size());
}

std::vector<AEGP_PluginID> AegpTable::effectsMadeFor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return effectHistory_;
}

}  // namespace host
