// Foundation's bundles as the macOS form and the host use them: a bundle found by its identifier among the
// loaded modules, or by its folder; its path, executable and Info.plist values. Bundles and the strings they
// hand out live as long as the process, as Foundation's cached bundles do.
#pragma once

#include <map>
#include <string>

#define QV_FOUNDATION_API __attribute__((visibility("default")))

class QV_FOUNDATION_API NSString {
public:
    NSString(const char* text) : text_(text ? text : "") {}  // stands in for @"..." literals
    explicit NSString(std::string text) : text_(std::move(text)) {}
    const char* UTF8String() const { return text_.c_str(); }

private:
    std::string text_;
};

class QV_FOUNDATION_API NSBundle {
public:
    // The bundle of a module loaded in this process whose bundle declares the identifier, or null.
    static NSBundle* bundleWithIdentifier(const NSString& identifier);
    // The bundle whose folder is `path` (loaded or not), or null when the folder has no Contents/Info.plist.
    static NSBundle* bundleWithPath(const NSString& path);

    const NSString* bundlePath() const { return &path_; }
    // The bundle's executable, Contents/MacOS/<CFBundleExecutable>; null when Info.plist names none.
    const NSString* executablePath() const { return executable_.UTF8String()[0] ? &executable_ : nullptr; }
    // A string value of Info.plist, or null.
    const NSString* objectForInfoDictionaryKey(const NSString& key) const;

private:
    NSBundle(std::string path, std::map<std::string, NSString> info);

    NSString path_;
    NSString executable_;
    std::map<std::string, NSString> info_;
};
