/*
 * Finds bundles by folder, or by the identifier in the Info.plist beside a loaded module, and
 * keeps one NSBundle per normalized folder for the life of the process. bundleWithIdentifier walks
 * the loaded modules' folders and reads the Info.plist one level up from each. On a match it hands
 * the folder two levels up to bundleWithPath. bundleWithPath normalizes the path, checks for
 * Contents/Info.plist, then creates or returns the cached object under bundlesMutex.
 */
#include "NSBundle.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <link.h>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::mutex bundlesMutex;
std::map<std::string, std::unique_ptr<NSBundle>> bundles;  // by folder; never given back, like Foundation's

// The string values of an XML property list's top-level dictionary.
std::map<std::string, NSString> readInfoPlist(const fs::path& plist) {
    std::ifstream in(plist);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Every key immediately followed by a string element matches, wherever it sits in the text.
    // Keys with other value types are skipped, and emplace keeps the first value when a key
    // repeats. An unreadable file yields an empty map.
    static const std::regex entry(R"(<key>([^<]*)</key>\s*<string>([^<]*)</string>)");
    std::map<std::string, NSString> values;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
        values.emplace((*it)[1].str(), NSString((*it)[2].str()));
    }
    return values;
}

// The folders of the shared modules loaded in this process, in load order.
std::vector<fs::path> loadedModuleFolders() {
    std::vector<fs::path> folders;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            // Entries with an empty name, such as the main program, are skipped; returning 0 keeps
            // the walk going over every module.
            if (info->dlpi_name && info->dlpi_name[0]) {
                static_cast<std::vector<fs::path>*>(data)->push_back(fs::path(info->dlpi_name).parent_path());
            }
            return 0;
        },
        &folders);
    return folders;
}

}  // namespace

NSBundle::NSBundle(std::string path, std::map<std::string, NSString> info)
    : path_(std::move(path)), executable_(""), info_(std::move(info)) {
    if (const NSString* name = objectForInfoDictionaryKey("CFBundleExecutable")) {
        // Built from the stored bundle path: for example, /A/X.bundle with CFBundleExecutable "X"
        // gives /A/X.bundle/Contents/MacOS/X.
        executable_ = NSString((fs::path(path_.UTF8String()) / "Contents" / "MacOS" / name->UTF8String()).string());
    }
}

const NSString* NSBundle::objectForInfoDictionaryKey(const NSString& key) const {
    const auto found = info_.find(key.UTF8String());
    return found == info_.end() ? nullptr : &found->second;
}

NSBundle* NSBundle::bundleWithPath(const NSString& path) {
    std::error_code ec;
    // Normalizing removes "." and ".." so that the "../.." path from bundleWithIdentifier and a
    // direct path reach the same cache entry.
    const fs::path folder = fs::absolute(path.UTF8String(), ec).lexically_normal();
    if (ec || !fs::is_regular_file(folder / "Contents" / "Info.plist", ec)) return nullptr;
    std::string key = folder.string();
    // Drops the trailing slash that normalizing leaves, e.g. "/A/X.bundle/" becomes "/A/X.bundle",
    // so both spellings share one key; a lone "/" is kept.
    if (key.size() > 1 && key.back() == '/') key.pop_back();
    std::lock_guard<std::mutex> lock(bundlesMutex);
    std::unique_ptr<NSBundle>& bundle = bundles[key];
    // Info.plist is read only when the entry is first made; later calls return that same object.
    if (!bundle) bundle.reset(new NSBundle(key, readInfoPlist(folder / "Contents" / "Info.plist")));
    return bundle.get();
}

NSBundle* NSBundle::bundleWithIdentifier(const NSString& identifier) {
    // A bundle's executable lies in <bundle>/Contents/MacOS, beside the Contents/Info.plist that names the bundle.
    for (const fs::path& folder : loadedModuleFolders()) {
        std::error_code ec;
        if (!fs::is_regular_file(folder / ".." / "Info.plist", ec)) continue;
        const std::map<std::string, NSString> info = readInfoPlist(folder / ".." / "Info.plist");
        const auto found = info.find("CFBundleIdentifier");
        if (found == info.end() || std::string(found->second.UTF8String()) != identifier.UTF8String()) continue;
        // If the folder fails bundleWithPath's check, the search moves on to the next module.
        if (NSBundle* bundle = bundleWithPath(NSString((folder / ".." / "..").string()))) return bundle;
    }
    return nullptr;
}
