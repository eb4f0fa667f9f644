// The images of the modules loaded in this process: a module is known by its base address (where its ELF
// header is mapped), as a Windows module handle is.
#pragma once

#include <cstddef>
#include <string>

namespace qvwin32 {

struct ModuleImage {
    void* base = nullptr;
    std::string path;  // empty for the main program
    const void* resources = nullptr;
    size_t resourcesSize = 0;
};

// The loaded module whose base address is `base`, or whose file name (or path) is `name`.
bool findModuleByBase(const void* base, ModuleImage& image);
bool findModuleByName(const std::string& name, ModuleImage& image);
bool isMainProgram(const void* base);

}  // namespace qvwin32
