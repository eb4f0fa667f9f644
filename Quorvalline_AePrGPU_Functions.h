// The GPU functions shared by the After Effects and the Premiere Pro GPU sources. Each of the two includes this
// header after defining QV_GPU_FAIL, its own failure code, so each holds its own copy of the functions.
#pragma once

#ifndef QV_GPU_FAIL
#error "Define QV_GPU_FAIL, the including source's failure code, before including Quorvalline_AePrGPU_Functions.h"
#endif

#include <array>
#include <map>
#include <sstream>
#include <string>

#if QV_TARGET_WINDOWS
#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>
#endif

#include "Quorvalline.h"

// The display name of each GPU framework, indexed by the framework's GPUType value (CUDA 0, OpenCL 1, Metal 2).
inline const std::array<std::string, 3> GPUS = {"CUDA", "OpenCL", "Metal"};

#if QV_TARGET_WINDOWS

// The text of each OpenCL status code.
static const std::map<int, std::string> CL_ERROR_NAMES = {
    {0, "Success"},
    {-1, "Device not found"},
    {-2, "Device not available"},
    {-3, "Compiler not available"},
    {-4, "Memory object allocation failure"},
    {-5, "Out of resources"},
    {-6, "Out of host memory"},
    {-7, "Profiling information not available"},
    {-8, "Memory copy overlap"},
    {-9, "Image format mismatch"},
    {-10, "Image format not supported"},
    {-11, "Build program failure"},
    {-12, "Map failure"},
    {-13, "Misaligned sub-buffer offset"},
    {-14, "Execution status error for events in wait list"},
    {-15, "Compile program failure"},
    {-16, "Linker not available"},
    {-17, "Link program failure"},
    {-18, "Device partition failed"},
    {-19, "Kernel argument information not available"},
    {-30, "Invalid value"},
    {-31, "Invalid device type"},
    {-32, "Invalid platform"},
    {-33, "Invalid device"},
    {-34, "Invalid context"},
    {-35, "Invalid queue properties"},
    {-36, "Invalid command queue"},
    {-37, "Invalid host pointer"},
    {-38, "Invalid memory object"},
    {-39, "Invalid image format descriptor"},
    {-40, "Invalid image size"},
    {-41, "Invalid sampler"},
    {-42, "Invalid binary"},
    {-43, "Invalid build options"},
    {-44, "Invalid program"},
    {-45, "Invalid program executable"},
    {-46, "Invalid kernel name"},
    {-47, "Invalid kernel definition"},
    {-48, "Invalid kernel"},
    {-49, "Invalid argument index"},
    {-50, "Invalid argument value"},
    {-51, "Invalid argument size"},
    {-52, "Invalid kernel arguments"},
    {-53, "Invalid work dimension"},
    {-54, "Invalid work group size"},
    {-55, "Invalid work item size"},
    {-56, "Invalid global offset"},
    {-57, "Invalid event wait list"},
    {-58, "Invalid event"},
    {-59, "Invalid operation"},
    {-60, "Invalid OpenGL object"},
    {-61, "Invalid buffer size"},
    {-62, "Invalid mipmap level"},
    {-63, "Invalid global work size"},
    {-64, "Invalid property"},
    {-65, "Invalid image descriptor"},
    {-66, "Invalid compiler options"},
    {-67, "Invalid linker options"},
    {-68, "Invalid device partition count"},
};

// An OpenCL status as its bit pattern in hexadecimal and its text: "Code: 0xFFFFFFFB (Out of resources)".
static inline std::string CLErrorString(int code) {
    const auto found = CL_ERROR_NAMES.find(code);
    std::stringstream text;
    text << std::uppercase << std::hex << "Code: 0x" << code << " ("
         << (found == CL_ERROR_NAMES.end() ? "Unknown error" : found->second) << ")";
    return text.str();
}

#endif
