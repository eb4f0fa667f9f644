# The GPU kernels: the shared parameter block, the kernel texts embedded for OpenCL and
# Metal, and the CUDA kernels compiled ahead of time.

set(QV_KERNEL_SOURCE ${CMAKE_SOURCE_DIR}/Quorvalline_Kernel.cl)
set(QV_GPU_KERNEL_DIR ${CMAKE_SOURCE_DIR}/Platform/GPUKernel)
set(QV_KERNEL_HEADERS
  ${CMAKE_SOURCE_DIR}/Headers/Kernel_Data.h
  ${CMAKE_SOURCE_DIR}/Headers/Kernel_Helpers.h
  ${CMAKE_SOURCE_DIR}/Headers/Kernel_Functions.h)
file(GLOB QV_GPU_KERNEL_LAYER CONFIGURE_DEPENDS ${QV_GPU_KERNEL_DIR}/*.h)

find_package(Boost REQUIRED)

# KernelData and the host-side blocks: #include "Kernel_Data.h".
add_library(qv_kernel_data INTERFACE)
target_include_directories(qv_kernel_data INTERFACE ${CMAKE_SOURCE_DIR}/Headers)

# qv_embed_kernel_text(<source> <OPENCL|METAL> <header> <variable> [DEPENDS files...])
# Preprocesses a kernel source through the kernel macro layer into the text of one GPU
# framework and writes it as a constant string into <header>.
function(qv_embed_kernel_text source form header variable)
  cmake_parse_arguments(PARSE_ARGV 4 _arg "" "" "DEPENDS")
  get_filename_component(_source_dir ${source} DIRECTORY)
  set(_includes "${_source_dir}|${CMAKE_SOURCE_DIR}/Headers|${QV_GPU_KERNEL_DIR}|${Boost_INCLUDE_DIRS}")
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DPREPROCESSOR=${CMAKE_C_COMPILER} -DDEFINES=GK_${form} "-DINCLUDES=${_includes}"
            -DINPUT=${source} -DOUTPUT=${header} -DVARIABLE=${variable} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${source} ${QV_KERNEL_HEADERS} ${QV_GPU_KERNEL_LAYER} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake ${_arg_DEPENDS}
    COMMENT "Preprocessing ${source} for ${form}"
    VERBATIM)
endfunction()

# The embedded kernel texts: #include "Quorvalline_Kernel_OpenCL.h" / "Quorvalline_Kernel_Metal.h".
set(QV_KERNEL_TEXT_DIR ${CMAKE_BINARY_DIR}/generated/kernels)
qv_embed_kernel_text(${QV_KERNEL_SOURCE} OPENCL ${QV_KERNEL_TEXT_DIR}/Quorvalline_Kernel_OpenCL.h
                     kQuorvalline_Kernel_OpenCLString)
qv_embed_kernel_text(${QV_KERNEL_SOURCE} METAL ${QV_KERNEL_TEXT_DIR}/Quorvalline_Kernel_Metal.h
                     kQuorvalline_Kernel_MetalString)
add_custom_target(qv_kernel_texts_generate ALL DEPENDS
  ${QV_KERNEL_TEXT_DIR}/Quorvalline_Kernel_OpenCL.h ${QV_KERNEL_TEXT_DIR}/Quorvalline_Kernel_Metal.h)
add_library(qv_kernel_texts INTERFACE)
target_include_directories(qv_kernel_texts INTERFACE ${QV_KERNEL_TEXT_DIR})
add_dependencies(qv_kernel_texts qv_kernel_texts_generate)

# The CUDA kernels for the Windows form: device code for sm_75 and PTX for compute_75 in one
# fat binary, the runtime linked statically. Consumers link qv_cuda_kernels and call the
# launch functions of Quorvalline_Kernel.h. The Windows form renders with CUDA, so the toolkit is required.
if(NOT CMAKE_CUDA_COMPILER AND EXISTS /usr/local/cuda/bin/nvcc)
  set(CMAKE_CUDA_COMPILER /usr/local/cuda/bin/nvcc)
endif()
if(NOT DEFINED CMAKE_CUDA_ARCHITECTURES)
  set(CMAKE_CUDA_ARCHITECTURES 75)
endif()
# Without its own standard, CUDA takes the C++ one (20), which this CMake cannot ask of nvcc; the kernels are
# C++17, nvcc's default.
set(CMAKE_CUDA_STANDARD 17)
set(CMAKE_CUDA_STANDARD_REQUIRED ON)
enable_language(CUDA)
find_package(CUDAToolkit REQUIRED)

add_library(qv_cuda_kernels OBJECT ${CMAKE_SOURCE_DIR}/Quorvalline_Kernel.cu)
# The directory's warning and sanitizer options are for the host compilers; nvcc gets its own.
set_property(TARGET qv_cuda_kernels PROPERTY COMPILE_OPTIONS "")
target_compile_options(qv_cuda_kernels PRIVATE
  -gencode=arch=compute_75,code=sm_75
  -gencode=arch=compute_75,code=compute_75
  --no-compress
  -Xcompiler=-Wall,-Wextra,-fvisibility=hidden)
target_include_directories(qv_cuda_kernels
  PUBLIC ${CMAKE_SOURCE_DIR}
  PRIVATE ${QV_GPU_KERNEL_DIR} ${Boost_INCLUDE_DIRS})
set_target_properties(qv_cuda_kernels PROPERTIES
  CUDA_ARCHITECTURES OFF
  CUDA_RUNTIME_LIBRARY Static
  POSITION_INDEPENDENT_CODE ON
  CUDA_VISIBILITY_PRESET hidden)
# The static runtime's own symbols are hidden: a module linking it exports none of them.
target_link_libraries(qv_cuda_kernels PUBLIC qv_kernel_data CUDA::cudart_static)
set_source_files_properties(${CMAKE_SOURCE_DIR}/Quorvalline_Kernel.cu PROPERTIES
  OBJECT_DEPENDS "${QV_KERNEL_SOURCE};${QV_KERNEL_HEADERS};${QV_GPU_KERNEL_LAYER}")
