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

#include "Kernel_Data.h"
#include "MachineInfo.h"
#include "Quorvalline.h"

#if QV_TARGET_WINDOWS
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <cuda_runtime_api.h>

#include "Quorvalline_Kernel.h"
#include "Quorvalline_Kernel_OpenCL.h"
#else
#include <regex>

#include <Foundation/Foundation.hpp>
#include <Metal/Metal.hpp>

#include "AePrGPU/AePrGPU_Errors.h"
#include "Quorvalline_Kernel_Metal.h"
#endif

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

// The OpenCL program's options: unsuffixed constants are single precision, and the arithmetic may be fast.
static const char* const kOpenCLBuildOptions = "-cl-single-precision-constant -cl-fast-relaxed-math";
// Makes the kernels' pixel functions honour the 16-bit flag.
static const char kOpenCLHalfFloatDefine[] = "#define GF_OPENCL_SUPPORTS_16F 1\n";

// Compiles the embedded OpenCL source for the device and creates the list's two kernels.
static inline PF_Err InitializeOpenCL(KernelList* list, cl_device_id device, cl_context context) {
    if (!list) {
        QV_LOG_ERROR("KernelList pointer is null");
        return QV_GPU_FAIL;
    }
    PF_Err result = PF_Err_NONE;
    const char* sources[2] = {kOpenCLHalfFloatDefine, kQuorvalline_Kernel_OpenCLString};
    const size_t lengths[2] = {sizeof(kOpenCLHalfFloatDefine) - 1, std::strlen(kQuorvalline_Kernel_OpenCLString)};
    cl_int status = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context, 2, sources, lengths, &status);
    if (status != CL_SUCCESS) {
        QV_LOG_ERROR("OpenCL Assert: " << CLErrorString(status));
        result = QV_GPU_FAIL;
    } else {
        status = clBuildProgram(program, 1, &device, kOpenCLBuildOptions, nullptr, nullptr);
        if (status != CL_SUCCESS) {
            QV_LOG_ERROR("OpenCL Assert: " << CLErrorString(status));
            result = QV_GPU_FAIL;
        }
    }

    // The compiler's messages, errors and warnings alike, whatever the outcome.
    size_t logSize = 0;
    if (program) clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
    if (logSize > 1) {
        std::unique_ptr<char[]> log(new (std::nothrow) char[logSize]);
        if (!log) {
            QV_LOG_ERROR("Failed to allocate memory for log");
        } else {
            clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, logSize, log.get(), nullptr);
            QV_LOG_ERROR(log.get());
        }
    }
    if (result != PF_Err_NONE) {
        if (program) clReleaseProgram(program);
        return result;
    }

    for (int i = 0; i < 2; ++i) {
        KernelEntry& entry = list->entries[i];
        std::strncpy(entry.name, kernelNames[i], sizeof(entry.name) - 1);
        entry.name[sizeof(entry.name) - 1] = '\0';
        cl_kernel kernel = clCreateKernel(program, entry.name, &status);
        if (status != CL_SUCCESS) {
            QV_LOG_ERROR("Can't initialize kernel function \"" << kernelNames[i] << "\"");
            clReleaseProgram(program);
            return status;
        }
        entry.kernel = kernel;
    }
    clReleaseProgram(program);
    return PF_Err_NONE;
}

#endif  // QV_TARGET_WINDOWS

// ((value + multiple - 1) / multiple) * multiple: the value rounded up to whole multiples; 0 stays 0.
static inline uint64_t RoundUp(uint64_t value, uint64_t multiple) {
    return value == 0 ? 0 : ((value + multiple - 1) / multiple) * multiple;
}

static inline bool isFrameworkWithName(GPUType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(GPUS.size());
}

#if QV_TARGET_MACOS

// An autorelease pool for the Metal calls of one scope; leaving the scope drains it.
class ScopedAutoreleasePool {
public:
    ScopedAutoreleasePool() : pool(NS::AutoreleasePool::alloc()->init()) {}
    ~ScopedAutoreleasePool() { pool->release(); }
    ScopedAutoreleasePool(const ScopedAutoreleasePool&) = delete;
    ScopedAutoreleasePool& operator=(const ScopedAutoreleasePool&) = delete;

private:
    NS::AutoreleasePool* pool;
};

// The compiler's error messages, one entry each: "error [line:column] message: the echoed source line".
static inline std::string compilerSummary(const std::string& description) {
    static const std::regex message(R"((\d+:\d+).*(error): (.*)\n(?:\s*)(.*)\n)");
    std::string summary;
    for (auto match = std::sregex_iterator(description.begin(), description.end(), message);
         match != std::sregex_iterator(); ++match) {
        summary += (*match)[2].str() + " [" + (*match)[1].str() + "] " + (*match)[3].str() + ": " +
                   (*match)[4].str() + "\n";
    }
    return summary;
}

// Compiles the embedded Metal source on the device and makes a compute pipeline state for each of the list's
// kernels.
static inline PF_Err InitializeMetal(KernelList* list, MTL::Device* device) {
    if (!list) {
        QV_LOG_ERROR("KernelList pointer is null");
        return QV_GPU_FAIL;
    }
    PF_Err result = PF_Err_NONE;
    NS::Error* error = nullptr;
    ScopedAutoreleasePool pool;

    // Without a device nothing can be made: no library and no error, and the first lookup fails.
    MTL::Library* library = nullptr;
    if (device) {
        library = device->newLibrary(NS::String::string(kQuorvalline_Kernel_MetalString, NS::UTF8StringEncoding),
                                     nullptr, &error);
        if (library) library->autorelease();
    }
    if (!library) result = MTLErr(error);
    if (error) QV_LOG_ERROR(compilerSummary(error->localizedDescription()->utf8String()));

    if (result == PF_Err_NONE) {
        for (int i = 0; i < 2; ++i) {
            KernelEntry& entry = list->entries[i];
            std::strncpy(entry.name, kernelNames[i], sizeof(entry.name) - 1);
            entry.name[sizeof(entry.name) - 1] = '\0';
            MTL::Function* function =
                library ? library->newFunction(NS::String::string(entry.name, NS::UTF8StringEncoding)) : nullptr;
            if (!function) {
                QV_LOG_ERROR("Can't initialize kernel function \"" << kernelNames[i] << "\"");
                result = QV_GPU_FAIL;
                break;
            }
            function->autorelease();
            error = nullptr;
            MTL::ComputePipelineState* state = device->newComputePipelineState(function, &error);
            result = MTLErr(error);
            if (result != PF_Err_NONE) {
                QV_LOG_ERROR("\"" << kernelNames[i] << "\" function errr");
                break;
            }
            entry.kernel = state;
        }
    }
    if (result == PF_Err_NONE) QV_LOG("Metal Compiled Successfully");
    return result;
}

#endif  // QV_TARGET_MACOS

// Builds the two kernels of a device for its framework into the list.
static inline PF_Err buildKernels(GPUType type, KernelList* list, [[maybe_unused]] void* device,
                                  [[maybe_unused]] void* context) {
    switch (type) {
#if QV_TARGET_MACOS
        case GPUType::CUDA:
            QV_LOG_ERROR_AS("InitializeGPU", "CUDA is not available");
            return QV_GPU_FAIL;
        case GPUType::Metal:
            return InitializeMetal(list, static_cast<MTL::Device*>(device));
#else
        case GPUType::CUDA:
            return PF_Err_NONE;  // the CUDA kernels were registered when the library was loaded
        case GPUType::OpenCL:
            return InitializeOpenCL(list, static_cast<cl_device_id>(device), static_cast<cl_context>(context));
        case GPUType::Metal:
            QV_LOG_ERROR_AS("InitializeGPU", "Metal is not available");
            return QV_GPU_FAIL;
#endif
        default:
            QV_LOG_ERROR_AS("InitializeGPU", "Unsupported GPU type");
            return QV_GPU_FAIL;
    }
}

// Builds the two kernels of a device into its list, for the device's framework. Only a device whose kernels were
// built counts as active: after a refused framework or a failed build the host renders on the CPU, and its
// GPU-only notice must still come.
static inline PF_Err InitializeGPU(GPUType type, KernelList* list, void* device, void* context) {
    const bool named = isFrameworkWithName(type);
    if (named) QV_LOG("Initialized new device: " << GPUS[static_cast<size_t>(type)]);
    if (!list) {
        QV_LOG_ERROR("KernelList pointer is null");
        return QV_GPU_FAIL;
    }
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    if (named) skeleton.info->gpuApi.set(GPUS[static_cast<size_t>(type)]);
    const PF_Err result = buildKernels(type, list, device, context);
    if (result == PF_Err_NONE) {
        skeleton.gpuInactive = false;
        skeleton.cpuNoticeArmed = false;
    }
    return result;
}

// Releases one kernel object through its framework: an OpenCL kernel in the Windows form, a Metal pipeline state
// in the macOS form; no other framework keeps kernel objects. Gives the OpenCL status, else 0.
static inline int releaseKernelObject([[maybe_unused]] GPUType type, [[maybe_unused]] void* kernel) {
#if QV_TARGET_WINDOWS
    if (type == GPUType::OpenCL) return clReleaseKernel(static_cast<cl_kernel>(kernel));
#else
    if (type == GPUType::Metal) static_cast<MTL::ComputePipelineState*>(kernel)->release();
#endif
    return 0;
}

// Releases a list's kernel objects through their framework and clears the entries; names stay. It reports nothing
// and leaves the GPU flags alone, so that a failed set-up gives back with it what its build made.
static inline void ReleaseKernels(GPUType type, KernelList* list) {
    for (KernelEntry& entry : list->entries) {
        if (entry.kernel) releaseKernelObject(type, entry.kernel);
        entry.kernel = nullptr;
    }
}

// Releases a device's kernels and clears the entries (names stay); from now on no GPU device counts as active.
static inline PF_Err GPUDispose(GPUType type, KernelList* list) noexcept {
    Machine::SkeletonInfo::getInstance().gpuInactive = true;
    if (!list) {
        if (type == GPUType::CUDA) return PF_Err_NONE;  // that framework keeps nothing in the list
        QV_LOG_ERROR("KernelList pointer is null");
        return QV_GPU_FAIL;
    }
#if QV_TARGET_WINDOWS
    // A failed release is reported, and the other kernels are still released; every entry is cleared. An
    // exception stops the walk where it is.
    PF_Err result = PF_Err_NONE;
    try {
        for (KernelEntry& entry : list->entries) {
            if (!entry.kernel) continue;
            if (type == GPUType::OpenCL) {
                const cl_int status = releaseKernelObject(type, entry.kernel);
                if (status != CL_SUCCESS) {
                    QV_LOG_ERROR("OpenCL Assert: " << CLErrorString(status));
                    result = QV_GPU_FAIL;
                }
            }
            entry.kernel = nullptr;
        }
    } catch (const std::exception& e) {
        QV_LOG_ERROR("Could not destroy it in a graceful way. Error: " << e.what());
    } catch (...) {
        QV_LOG_ERROR("Could not destroy it in a graceful way. Unknown Error.");
    }
    return result;
#else
    ReleaseKernels(type, list);
    return PF_Err_NONE;
#endif
}

// Whether the main pass needs the source brought into the output's layout first: when it is offset, or when its
// size or pitch differ from the output's (it would otherwise be read with the output's layout).
static inline bool needsResizePass(const ResizeKernelParams& resize) {
    return resize.inOffsetX != 0 || resize.inOffsetY != 0 || resize.inWidth != resize.outWidth ||
           resize.inHeight != resize.outHeight || resize.inSrcPitch != resize.inDstPitch;
}

// What every framework does before its passes: the two switches applied to the block, and the device looked up
// (which also takes the CPU-only warning off the panel) by the first frame and the first after a CPU notice. A
// lookup that finds no name is not repeated on every frame.
static inline void prepareFrame(KernelData* data) {
    if (data->is_uniform_displace) data->y_displace = data->x_displace;
    if (data->is_follow_time) data->time = data->time + data->comp_time;
    Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    if (skeleton.deviceLookedUp) return;
    std::lock_guard<std::mutex> lock(skeleton.updateMutex);
    if (!skeleton.deviceLookedUp) {
        Machine::GetDeviceInfo(skeleton.info.get());
        skeleton.info->cpuOnlyWarning.set("");
        skeleton.info->cpuOnlyHint.set("");
        skeleton.deviceLookedUp = true;
    }
}

// The framework branches below do GPURender's work and report in its name.
static constexpr const char* kRenderFunction = "GPURender";

#if QV_TARGET_WINDOWS

// A CUDA step's status: the status the call gave, or else the thread's last error. The last error is read and
// cleared either way, so that a failure is reported once and does not fail every later frame on this thread.
static inline cudaError_t takeCudaStatus(cudaError_t status) {
    const cudaError_t last = cudaGetLastError();
    return status != cudaSuccess ? status : last;
}

// Runs one frame's passes with CUDA: each launch waits for the device, so the frame is done on return.
static inline PF_Err renderWithCUDA(bool needResize, void* source, void* intermediate, void* destination,
                                    const KernelData* data, const CommonKernelParams& common,
                                    const ResizeKernelParams& resize, int blockSize) {
    KernelData* deviceData = nullptr;
    cudaError_t status = cudaMalloc(reinterpret_cast<void**>(&deviceData), sizeof(KernelData));
    if (status == cudaSuccess) status = cudaMemcpy(deviceData, data, sizeof(KernelData), cudaMemcpyHostToDevice);
    if (status != cudaSuccess) {
        cudaGetLastError();  // read and cleared: the failure is this frame's alone
        // No launch may run with parameters that never reached the device.
        QV_LOG_ERROR_AS(kRenderFunction, "CUDA Assert: " << cudaGetErrorString(status)
                                                         << " (kernel parameters not copied to the device)");
        if (deviceData) cudaFree(deviceData);
        return QV_GPU_FAIL;
    }
    PF_Err result = PF_Err_NONE;
    if (needResize) {
        status = takeCudaStatus(static_cast<cudaError_t>(
            launchResizeKernel(static_cast<const float*>(source), static_cast<float*>(intermediate), resize.inSrcPitch,
                               resize.inDstPitch, resize.in16f, resize.inWidth, resize.inHeight, resize.outWidth,
                               resize.outHeight, resize.inOffsetX, resize.inOffsetY, blockSize)));
        if (status != cudaSuccess) {
            QV_LOG_ERROR_AS(kRenderFunction, "CUDA Assert: " << cudaGetErrorString(status));
            result = QV_GPU_FAIL;
        }
    }
    if (result == PF_Err_NONE) {
        status = takeCudaStatus(static_cast<cudaError_t>(
            launchMainKernel(static_cast<const float*>(needResize ? intermediate : source),
                             static_cast<float*>(destination), deviceData, common.inCurPitch, common.inDstPitch,
                             common.in16f, common.inWidth, common.inHeight, blockSize)));
        if (status != cudaSuccess) {
            QV_LOG_ERROR_AS(kRenderFunction, "CUDA Assert: " << cudaGetErrorString(status));
            result = QV_GPU_FAIL;
        }
    }
    cudaFree(deviceData);
    return result;
}

// Render threads share a device's kernel objects, whose arguments are state of the objects: one thread at a time
// sets a pass's arguments and enqueues it.
static std::mutex openclPassMutex;

// Sets a kernel's arguments in order and enqueues it over the output's grid.
template <typename... Args>
static inline PF_Err enqueueOpenCLPass(cl_command_queue queue, cl_kernel kernel, const size_t* global,
                                       const size_t* local, const Args&... args) {
    std::lock_guard<std::mutex> lock(openclPassMutex);
    cl_uint index = 0;
    cl_int status = CL_SUCCESS;
    ((status = status == CL_SUCCESS ? clSetKernelArg(kernel, index++, sizeof(Args), &args) : status), ...);
    if (status == CL_SUCCESS) status = clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, local, 0, nullptr, nullptr);
    if (status != CL_SUCCESS) {
        QV_LOG_ERROR_AS(kRenderFunction, "OpenCL Assert: " << CLErrorString(status));
        return QV_GPU_FAIL;
    }
    return PF_Err_NONE;
}

// Queues one frame's passes with OpenCL on the host's in-order queue, without waiting.
static inline PF_Err renderWithOpenCL(KernelList* list, bool needResize, cl_context context, cl_command_queue queue,
                                      cl_mem source, cl_mem intermediate, cl_mem destination, KernelData* data,
                                      const CommonKernelParams& common, const ResizeKernelParams& resize,
                                      int blockSize) {
    cl_int created = CL_SUCCESS;
    cl_mem parameters =
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(KernelData), data, &created);
    const size_t global[2] = {static_cast<size_t>(RoundUp(common.inWidth, blockSize)),
                              static_cast<size_t>(RoundUp(common.inHeight, blockSize))};
    const size_t local[2] = {static_cast<size_t>(blockSize), static_cast<size_t>(blockSize)};
    auto finish = [&](PF_Err result) {
        if (parameters) clReleaseMemObject(parameters);
        return result;
    };
    if (!list->entries[0].kernel) {
        QV_LOG_ERROR_AS(kRenderFunction, "Unknown OpenCL Kernel Function: " << list->entries[0].name);
        return finish(QV_GPU_FAIL);
    }
    if (needResize && !list->entries[1].kernel) {
        QV_LOG_ERROR_AS(kRenderFunction, "Unknown OpenCL Kernel Function" << list->entries[1].name);
        return finish(QV_GPU_FAIL);
    }
    if (created != CL_SUCCESS) return finish(created);  // no argument is set without the parameter block
    if (needResize) {
        const PF_Err err = enqueueOpenCLPass(queue, static_cast<cl_kernel>(list->entries[1].kernel), global, local,
                                             source, intermediate, resize.inSrcPitch, resize.inDstPitch, resize.in16f,
                                             resize.inWidth, resize.inHeight, resize.outWidth, resize.outHeight,
                                             resize.inOffsetX, resize.inOffsetY);
        if (err != PF_Err_NONE) return finish(err);
    }
    return finish(enqueueOpenCLPass(queue, static_cast<cl_kernel>(list->entries[0].kernel), global, local,
                                    needResize ? intermediate : source, destination, parameters, common.inCurPitch,
                                    common.inDstPitch, common.in16f, common.inWidth, common.inHeight));
}

#else

// Encodes one frame's passes with Metal on the host's queue and commits them, without waiting.
static inline PF_Err renderWithMetal(KernelList* list, bool needResize, MTL::Device* device, MTL::CommandQueue* queue,
                                     MTL::Buffer* source, MTL::Buffer* intermediate, MTL::Buffer* destination,
                                     const KernelData* data, const CommonKernelParams& common,
                                     const ResizeKernelParams& resize, int blockSize) {
    ScopedAutoreleasePool pool;
    auto newBlockBuffer = [device](const void* bytes, size_t length) {
        MTL::Buffer* buffer = device->newBuffer(bytes, length, 0);
        return buffer ? buffer->autorelease() : nullptr;
    };
    MTL::Buffer* commonBuffer = newBlockBuffer(&common, sizeof(common));
    MTL::Buffer* resizeBuffer = newBlockBuffer(&resize, sizeof(resize));
    MTL::Buffer* dataBuffer = newBlockBuffer(data, sizeof(KernelData));
    if (!commonBuffer || !resizeBuffer || !dataBuffer) {
        QV_LOG_ERROR_AS(kRenderFunction, "Cannot create the kernel parameter buffers");
        return QV_GPU_FAIL;
    }
    MTL::CommandBuffer* commandBuffer = queue->commandBuffer();
    MTL::ComputeCommandEncoder* encoder = commandBuffer->computeCommandEncoder();
    const MTL::Size threadsPerGroup(blockSize, blockSize, 1);
    const MTL::Size groups(RoundUp(common.inWidth, blockSize) / blockSize, RoundUp(common.inHeight, blockSize) / blockSize,
                           1);
    if (needResize) {
        encoder->setComputePipelineState(static_cast<MTL::ComputePipelineState*>(list->entries[1].kernel));
        encoder->setBuffer(source, 0, 0);
        encoder->setBuffer(intermediate, 0, 1);
        encoder->setBuffer(resizeBuffer, 0, 2);
        encoder->dispatchThreadgroups(groups, threadsPerGroup);
    }
    encoder->setComputePipelineState(static_cast<MTL::ComputePipelineState*>(list->entries[0].kernel));
    encoder->setBuffer(needResize ? intermediate : source, 0, 0);
    encoder->setBuffer(destination, 0, 1);
    encoder->setBuffer(dataBuffer, 0, 2);
    encoder->setBuffer(commonBuffer, 0, 3);
    encoder->dispatchThreadgroups(groups, threadsPerGroup);
    encoder->endEncoding();
    commandBuffer->commit();
    return MTLErr(commandBuffer->error());
}

#endif

// The side of the square thread groups both hosts' renders dispatch.
static constexpr int kBlockSize = 16;

// Renders one frame from buffers already on the device: the optional resize pass into the intermediate buffer,
// then the main pass into the destination.
static inline PF_Err GPURender(GPUType type, KernelList* list, [[maybe_unused]] void* device,
                               [[maybe_unused]] void* context, [[maybe_unused]] void* commandQueue, void* source,
                               void* intermediate, void* destination, KernelData* data,
                               const CommonKernelParams& common, const ResizeKernelParams& resize, int blockSize) {
    const bool needResize = needsResizePass(resize);
    prepareFrame(data);
#if QV_TARGET_WINDOWS
    if (type == GPUType::CUDA) {
        return renderWithCUDA(needResize, source, intermediate, destination, data, common, resize, blockSize);
    }
#else
    if (type == GPUType::CUDA) return PF_Err_NONE;
#endif
    if (!list) {
        QV_LOG_ERROR("KernelList pointer is null");
        return QV_GPU_FAIL;
    }
#if QV_TARGET_WINDOWS
    if (type == GPUType::Metal) return PF_Err_NONE;
    if (type == GPUType::OpenCL) {
        return renderWithOpenCL(list, needResize, static_cast<cl_context>(context),
                                static_cast<cl_command_queue>(commandQueue), static_cast<cl_mem>(source),
                                static_cast<cl_mem>(intermediate), static_cast<cl_mem>(destination), data, common,
                                resize, blockSize);
    }
#else
    if (type == GPUType::OpenCL) return PF_Err_NONE;
    if (type == GPUType::Metal) {
        return renderWithMetal(list, needResize, static_cast<MTL::Device*>(device),
                               static_cast<MTL::CommandQueue*>(commandQueue), static_cast<MTL::Buffer*>(source),
                               static_cast<MTL::Buffer*>(intermediate), static_cast<MTL::Buffer*>(destination), data,
                               common, resize, blockSize);
    }
#endif
    QV_LOG_ERROR("Uknown GPU framework. Value: " << static_cast<int>(type));
    return QV_GPU_FAIL;
}
