// The CUDA build: the fat binary in the compiled object, hidden symbols, and launches on a
// machine without a usable device.

#include "Quorvalline_Kernel.h"

#include <cuda_runtime_api.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Loads the whole compiled object named by QV_CUDA_KERNEL_OBJECT into memory; every offset read
// below is into this buffer.
std::vector<char> readObject() {
    std::ifstream in(QV_CUDA_KERNEL_OBJECT, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// memcpy lets fields at unaligned file offsets be read without a misaligned access; the caller
// must keep offset + sizeof(T) within bytes.
template <class T> T at(const std::vector<char>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Sections of a 64-bit ELF object by name.
std::map<std::string, Elf64_Shdr> sections(const std::vector<char>& object) {
    const auto header = at<Elf64_Ehdr>(object, 0);
    // The section-name string table is the section at index e_shstrndx; each section's sh_name is
    // an offset into it, and the name runs to its terminating zero byte.
    const auto names = at<Elf64_Shdr>(object, header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr));
    std::map<std::string, Elf64_Shdr> found;
    for (int i = 0; i < header.e_shnum; ++i) {
        const auto section = at<Elf64_Shdr>(object, header.e_shoff + i * sizeof(Elf64_Shdr));
        // A later section with the same name replaces the earlier one in the map.
        found[object.data() + names.sh_offset + section.sh_name] = section;
    }
    return found;
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// A fat binary: a 16-byte header (magic 0xBA55ED50, version, header size, size of the entries),
// then entries, each a header (kind 1 = PTX or 2 = device code, header size, payload size,
// target architecture at byte 28) followed by its payload.
struct FatBinaryEntry {
    std::uint16_t kind;
    std::uint32_t architecture;
    std::string payload;
};

std::vector<FatBinaryEntry> fatBinaryEntries(const std::vector<char>& object) {
    const auto all = sections(object);
    const auto found = all.find(".nv_fatbin");
    // No .nv_fatbin section gives an empty list, which the size assertion in the test then
    // reports.
    if (found == all.end()) return {};
    const size_t start = found->second.sh_offset;
    EXPECT_EQ(at<std::uint32_t>(object, start), 0xBA55ED50u);
    // The end is the header size read at byte 6 plus the entries' size read at byte 8; for
    // example, a 16-byte header with 0x2000 bytes of entries ends at start + 0x2010.
    const size_t end = start + at<std::uint16_t>(object, start + 6) + at<std::uint64_t>(object, start + 8);
    std::vector<FatBinaryEntry> entries;
    // Each step skips one entry's header and payload, reading kind from its first two bytes,
    // header size at byte 4 and payload size at byte 8.
    for (size_t p = start + at<std::uint16_t>(object, start + 6); p < end;) {
        const auto headerSize = at<std::uint32_t>(object, p + 4);
        const auto payloadSize = at<std::uint64_t>(object, p + 8);
        entries.push_back({at<std::uint16_t>(object, p), at<std::uint32_t>(object, p + 28),
                           std::string(object.data() + p + headerSize, payloadSize)});
        p += headerSize + payloadSize;
    }
    return entries;
}

// Exactly two entries, both for architecture 75: one of kind 2, an ELF image naming both kernels
// as zero-terminated strings, and one of kind 1 whose text targets sm_75 and declares both entry
// points.
TEST(CudaKernels, FatBinaryHoldsBothKernelsForSm75AndCompute75) {
    const auto entries = fatBinaryEntries(readObject());
    ASSERT_EQ(entries.size(), 2u);
    bool deviceCode = false, ptx = false;
    for (const FatBinaryEntry& e : entries) {
        EXPECT_EQ(e.architecture, 75u);
        if (e.kind == 2) {
            deviceCode = true;
            // compare with a count of 4 checks the first four bytes; a shorter payload compares
            // unequal.
            EXPECT_EQ(e.payload.compare(0, 4, "\x7f" "ELF"), 0);
            EXPECT_TRUE(contains(e.payload, std::string("MainKernel") + '\0'));
            EXPECT_TRUE(contains(e.payload, std::string("ResizeKernel") + '\0'));
        } else if (e.kind == 1) {
            ptx = true;
            EXPECT_TRUE(contains(e.payload, ".target sm_75"));
            EXPECT_TRUE(contains(e.payload, ".entry MainKernel("));
            EXPECT_TRUE(contains(e.payload, ".entry ResizeKernel("));
        }
    }
    EXPECT_TRUE(deviceCode);
    EXPECT_TRUE(ptx);
}

TEST(CudaKernels, KernelAndLaunchSymbolsAreHidden) {
    const std::vector<char> object = readObject();
    const auto all = sections(object);
    const Elf64_Shdr symtab = all.at(".symtab");
    const Elf64_Shdr strtab = all.at(".strtab");
    int checked = 0;
    // Walks .symtab one Elf64_Sym at a time, skipping undefined and non-global symbols; every
    // defined global whose name contains either kernel name must have hidden visibility.
    for (size_t p = symtab.sh_offset; p < symtab.sh_offset + symtab.sh_size; p += sizeof(Elf64_Sym)) {
        const auto symbol = at<Elf64_Sym>(object, p);
        const std::string name = object.data() + strtab.sh_offset + symbol.st_name;
        if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) != STB_GLOBAL) continue;
        if (contains(name, "MainKernel") || contains(name, "ResizeKernel")) {
            EXPECT_EQ(ELF64_ST_VISIBILITY(symbol.st_other), STV_HIDDEN) << name;
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);   // the two kernels' host stubs and the two launch functions at least
}

// With no usable driver, both launch helpers return the runtime's error code as an int instead of
// zero, and the runtime's last error stays set afterwards.
TEST(CudaKernels, LaunchesWithoutADeviceReturnTheRuntimesError) {
    KernelData params{};
    const int mainStatus = launchMainKernel(nullptr, nullptr, &params, 1920, 1920, 0, 1920, 1080, 16);
    const int resizeStatus = launchResizeKernel(nullptr, nullptr, 100, 300, 0, 100, 50, 300, 200, 5, 5, 16);
    for (int status : {mainStatus, resizeStatus}) {
        EXPECT_NE(status, 0);
        EXPECT_EQ(status, static_cast<int>(cudaErrorInsufficientDriver)) << cudaGetErrorString(cudaError_t(status));
        EXPECT_STREQ(cudaGetErrorString(cudaError_t(status)),
                     "CUDA driver version is insufficient for CUDA runtime version");
    }
    EXPECT_NE(cudaGetLastError(), cudaSuccess);
}

}  // namespace
