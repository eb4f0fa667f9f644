/*
 * Finds loaded ELF modules through dl_iterate_phdr and describes each one as a ModuleImage: its
 * base address, its path and the resource blob carried in its notes. findModule visits modules in
 * loader order and stops at the first whose base satisfies a predicate. findModuleByBase and
 * findModuleByName differ only in that predicate. The base is the address of the load segment that
 * starts at file offset 0, and a module without such a segment is skipped.
 */
#include "ModuleImage.h"

#include "ResourceDirectory.h"

#include <cstring>
#include <functional>
#include <link.h>

namespace qvwin32 {
namespace {

// Rounds up to a multiple of 4, as ELF note names and descriptors are padded: 6 gives 8, and 8
// stays 8.
size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// The module's resource note, if its image carries one.
void findResources(const dl_phdr_info* info, ModuleImage& image) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* cursor = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        const unsigned char* end = cursor + segment.p_memsz;
        // Each note is a header, then a name padded to 4 bytes, then a descriptor padded to 4
        // bytes. The walk stops when no full header fits before the segment's end.
        while (cursor + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(cursor);
            const char* owner = reinterpret_cast<const char*>(cursor + sizeof(ElfW(Nhdr)));
            const unsigned char* desc = cursor + sizeof(ElfW(Nhdr)) + align4(note->n_namesz);
            // n_namesz counts the owner's terminating NUL, and sizeof(kNoteOwner) counts it as
            // well.
            if (note->n_type == qvrsrc::kNoteType && note->n_namesz == sizeof(qvrsrc::kNoteOwner) &&
                std::memcmp(owner, qvrsrc::kNoteOwner, sizeof(qvrsrc::kNoteOwner)) == 0) {
                image.resources = desc;
                image.resourcesSize = note->n_descsz;
                return;
            }
            cursor = desc + align4(note->n_descsz);
        }
    }
}

void* imageBase(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
            return reinterpret_cast<void*>(info->dlpi_addr + segment.p_vaddr);
        }
    }
    return nullptr;
}

bool findModule(const std::function<bool(const dl_phdr_info*, void*)>& matches, ModuleImage& image) {
    struct Search {
        const std::function<bool(const dl_phdr_info*, void*)>* matches;
        ModuleImage* image;
        bool found;
    } search{&matches, &image, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            void* base = imageBase(info);
            // Returning 0 lets the iteration go on, and returning 1 stops it at the first match.
            if (!base || !(*s->matches)(info, base)) return 0;
            s->image->base = base;
            s->image->path = info->dlpi_name ? info->dlpi_name : "";
            findResources(info, *s->image);
            s->found = true;
            return 1;
        },
        &search);
    return search.found;
}

}  // namespace

bool findModuleByBase(const void* base, ModuleImage& image) {
    return findModule([base](const dl_phdr_info*, void* moduleBase) { return moduleBase == base; }, image);
}

bool findModuleByName(const std::string& name, ModuleImage& image) {
    return findModule(
        [&name](const dl_phdr_info* info, void*) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.empty() || name.empty()) return false;
            // A name matches the whole path or its trailing components after a '/': "libfx.so"
            // matches "/opt/libfx.so" but not "/opt/mylibfx.so".
            return path == name || (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
                                    path[path.size() - name.size() - 1] == '/');
        },
        image);
}

bool isMainProgram(const void* base) {
    ModuleImage image;
    // The loader reports an empty name for the main program.
    return findModuleByBase(base, image) && image.path.empty();
}

}  // namespace qvwin32
