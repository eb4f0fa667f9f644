# The two forms of the plug-in, built from one source tree as loadable modules:
#   build/Quorvalline.aex                                  the Windows library
#   build/Quorvalline.plugin/Contents/MacOS/Quorvalline.so the macOS bundle's executable
set(QV_VERSION 1.1.0)
set(QV_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${QV_GENERATED_DIR})

set(QV_EFFECT_SOURCES
  ${CMAKE_SOURCE_DIR}/Quorvalline.cpp
  ${CMAKE_SOURCE_DIR}/Quorvalline_CPU.cpp
  ${CMAKE_SOURCE_DIR}/Quorvalline_AeGPU.cpp
  ${CMAKE_SOURCE_DIR}/Quorvalline_PrGPU.cpp
  ${CMAKE_SOURCE_DIR}/Quorvalline_Parameters.cpp
  ${CMAKE_SOURCE_DIR}/Quorvalline_UI_Handler.cpp
  ${CMAKE_SOURCE_DIR}/Quorvalline_StbImage.cpp
)
set(QV_ABOUT_IMAGE ${CMAKE_SOURCE_DIR}/Mac/about_image.png)

# The property lists, generated from the effect's registration values.
add_executable(quorvalline_pipl ${CMAKE_SOURCE_DIR}/Quorvalline_PiPL.cpp)
target_include_directories(quorvalline_pipl PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvalline_pipl PRIVATE qv_pipl qv_ae_interface)
set_target_properties(quorvalline_pipl PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_PLATFORM_DIR})
set(QV_WINDOWS_PIPL ${QV_GENERATED_DIR}/windows/Quorvalline.pipl)
set(QV_MACOS_PIPL ${QV_GENERATED_DIR}/macos/Quorvalline.rsrc)
foreach(form windows macos)
  string(TOUPPER ${form} FORM)
  get_filename_component(dir ${QV_${FORM}_PIPL} DIRECTORY)
  add_custom_command(OUTPUT ${QV_${FORM}_PIPL}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND quorvalline_pipl ${form} ${QV_${FORM}_PIPL}
    DEPENDS quorvalline_pipl
    COMMENT "Writing the ${form} property list")
endforeach()

# Everything both forms share: sources, include folders, hidden internals.
function(qv_add_form target form_define)
  add_library(${target} MODULE ${QV_EFFECT_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/Headers)
  if(form_define STREQUAL "QV_TARGET_WINDOWS")
    target_compile_definitions(${target} PRIVATE QV_TARGET_WINDOWS=1 QV_TARGET_MACOS=0)
  else()
    target_compile_definitions(${target} PRIVATE QV_TARGET_WINDOWS=0 QV_TARGET_MACOS=1)
  endif()
  target_link_libraries(${target} PRIVATE qv_ae_sdk_utils qv_premiere_interface qv_kernel_data qv_kernel_texts
                        Threads::Threads)
  set_target_properties(${target} PROPERTIES
    PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/exports.map)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()

# Windows form.
qv_add_form(quorvalline_windows QV_TARGET_WINDOWS)
set_target_properties(quorvalline_windows PROPERTIES
  OUTPUT_NAME Quorvalline SUFFIX ".aex" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(quorvalline_windows PRIVATE qv_win32 OpenCL::OpenCL TBB::tbb qv_cuda_kernels)
qv_add_resources(quorvalline_windows ${CMAKE_SOURCE_DIR}/Win/Quorvalline.rc
  INCLUDE_DIRS ${QV_GENERATED_DIR}/windows
  DEPENDS ${QV_WINDOWS_PIPL} ${QV_ABOUT_IMAGE})

# macOS form: a bundle folder with its executable, its bundle information and its resources.
set(QV_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Quorvalline.plugin/Contents)
qv_add_form(quorvalline_macos QV_TARGET_MACOS)
set_target_properties(quorvalline_macos PROPERTIES
  OUTPUT_NAME Quorvalline SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${QV_BUNDLE_DIR}/MacOS)
target_link_libraries(quorvalline_macos PRIVATE qv_macos qv_metal)
configure_file(${CMAKE_SOURCE_DIR}/Mac/Info.plist.in ${QV_BUNDLE_DIR}/Info.plist @ONLY)
file(WRITE ${QV_BUNDLE_DIR}/PkgInfo "eFKTFXTC")
add_custom_command(OUTPUT ${QV_BUNDLE_DIR}/Resources/Quorvalline.rsrc ${QV_BUNDLE_DIR}/Resources/about_image.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_BUNDLE_DIR}/Resources
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_MACOS_PIPL} ${QV_BUNDLE_DIR}/Resources/Quorvalline.rsrc
  COMMAND ${CMAKE_COMMAND} -E copy ${QV_ABOUT_IMAGE} ${QV_BUNDLE_DIR}/Resources/about_image.png
  DEPENDS ${QV_MACOS_PIPL} ${QV_ABOUT_IMAGE}
  COMMENT "Placing the macOS bundle's resources")
add_custom_target(quorvalline_macos_resources
  DEPENDS ${QV_BUNDLE_DIR}/Resources/Quorvalline.rsrc ${QV_BUNDLE_DIR}/Resources/about_image.png)
add_dependencies(quorvalline_macos quorvalline_macos_resources)
