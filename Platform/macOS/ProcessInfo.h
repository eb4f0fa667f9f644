// The process information of the macOS form: the version of the operating system it runs on.
#pragma once

typedef long NSInteger;

struct NSOperatingSystemVersion {
    NSInteger majorVersion;
    NSInteger minorVersion;
    NSInteger patchVersion;
};

class __attribute__((visibility("default"))) NSProcessInfo {
public:
    static NSProcessInfo* processInfo();
    NSOperatingSystemVersion operatingSystemVersion() const;
    bool isOperatingSystemAtLeastVersion(NSOperatingSystemVersion version) const;

private:
    NSProcessInfo() = default;
};
