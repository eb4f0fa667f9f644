/*
 * Reads a 64-bit ELF file's header and program header table with pread and checks that the table
 * and each loadable or dynamic segment end within the file's size. This lets moduleFileFault
 * report a cut-short file as text before the loader maps it. faultOf does the checking on an open
 * descriptor, and moduleFileFault opens and closes the file around that call.
 */
#include "ModuleFileCheck.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

// Only a read of every requested byte counts as success; a short read near the end of the file
// gives false.
bool readAt(int fd, void* into, size_t size, uint64_t offset) {
    return ::pread(fd, into, size, off_t(offset)) == ssize_t(size);
}

std::string cutShort(uint64_t needed, uint64_t size) {
    return "the file is cut short: it holds " + std::to_string(size) + " bytes, its code needs " +
           std::to_string(needed);
}

std::string faultOf(int fd) {
    struct stat status {};
    // Files that fail fstat and files that are not regular give no fault and are left to the
    // loader.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return "";
    const uint64_t size = uint64_t(status.st_size);
    Elf64_Ehdr header{};
    if (!readAt(fd, &header, sizeof(header), 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return "";
    }
    const uint64_t tableEnd = header.e_phoff + uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
    if (header.e_phoff > size || tableEnd > size) return cutShort(tableEnd, size);
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) return cutShort(tableEnd, size);
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        const uint64_t end = segment.p_offset + segment.p_filesz;
        // The test end < p_offset catches a sum that wrapped past 2^64, which is reported like a
        // segment running past the end.
        if (end < segment.p_offset || end > size) return cutShort(end, size);
    }
    return "";
}

}  // namespace

std::string moduleFileFault(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";  // the loader says why
    const std::string fault = faultOf(fd);
    ::close(fd);
    return fault;
}

}  // namespace host
