// The After Effects effect interface as this project's effect and host use it: basic types, command numbers,
// error codes, flags and the records that travel with every command. Plain C-compatible records; the host
// stand-in (Host/) fills them and the effect reads them.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef int64_t A_longlong;
typedef uint64_t A_u_longlong;
// A_Err and PF_Err are both plain 32-bit integers, so the error codes below pass between them
// without conversion.
typedef A_long A_Err;
typedef A_long PF_Err;
typedef unsigned char PF_Boolean;
// 65536 is 1.0; 1.5 is 98304 and -0.25 is -16384.
typedef A_long PF_Fixed;  // 16.16 fixed point
typedef double PF_FpLong;
typedef float PF_FpShort;
typedef A_long PF_ParamIndex;
typedef void* PF_ProgPtr;     // the effect instance's reference, opaque to the effect
typedef void** PF_Handle;     // host memory: *handle is the block while it exists
typedef void* PF_PixelPtr;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef A_long PF_ValueDisplayFlags;
typedef A_long PF_PixelFormat;
typedef A_u_long PrPixelFormat;
typedef A_long PF_Field;
typedef A_long PF_ChannelMask;
typedef A_short PF_RenderOutputFlags;
typedef A_long PF_GPU_Framework;

// Buffers built from these lengths add one for the terminator: value_desc and value_str hold 31
// characters in 32 bytes.
#define PF_MAX_EFFECT_NAME_LEN 31
// PF_OutData::return_msg is 256 bytes, so a message put there keeps at most 255 characters.
#define PF_MAX_EFFECT_MSG_LEN 255
#define PF_MAX_PARAM_NAME_LEN 31
#define PF_MAX_PARAM_DESCRIPTION_LEN 31

// Four-character codes whose first character is the lowest byte (pixel formats).
constexpr A_u_long PF_FourCC(const char (&code)[5]) {
    // Each character goes through unsigned char first, so a byte above 127 cannot sign-extend into
    // the higher bytes. For "abcd", 'a' lands in bits 0 to 7 and 'd' in bits 24 to 31. The
    // array-reference parameter accepts only literals of exactly four characters plus the
    // terminator.
    return A_u_long(A_u_char(code[0])) | A_u_long(A_u_char(code[1])) << 8 | A_u_long(A_u_char(code[2])) << 16 |
           A_u_long(A_u_char(code[3])) << 24;
}

// A_Err and PF_Err share these codes, and PF_Err_NONE = 0 is the only success. The suite helpers
// return them, and AEGP_SuiteHandler and AEFX_SuiteScoper throw them as bare integers.
enum : A_long {
    PF_Err_NONE = 0,
    A_Err_GENERIC = 1,
    PF_Err_OUT_OF_MEMORY = 4,
    A_Err_MISSING_SUITE = 13,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518,
};

// The values are positional, each one more than the previous from ABOUT = 0. PF_Cmd_RENDER is 11,
// PF_Cmd_SMART_RENDER is 24 and PF_Cmd_NUM_CMDS is 34, the count of entries before it. Inserting
// or removing an entry renumbers every later command; the UNUSED and RESERVED entries hold their
// places.
enum PF_Cmd : A_long {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP,
    PF_Cmd_UNUSED_0,
    PF_Cmd_GLOBAL_SETDOWN,
    PF_Cmd_PARAMS_SETUP,
    PF_Cmd_SEQUENCE_SETUP,
    PF_Cmd_SEQUENCE_RESETUP,
    PF_Cmd_SEQUENCE_FLATTEN,
    PF_Cmd_SEQUENCE_SETDOWN,
    PF_Cmd_DO_DIALOG,
    PF_Cmd_FRAME_SETUP,
    PF_Cmd_RENDER,
    PF_Cmd_FRAME_SETDOWN,
    PF_Cmd_USER_CHANGED_PARAM,
    PF_Cmd_UPDATE_PARAMS_UI,
    PF_Cmd_EVENT,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES,
    PF_Cmd_COMPLETELY_GENERAL,
    PF_Cmd_QUERY_DYNAMIC_FLAGS,
    PF_Cmd_AUDIO_RENDER,
    PF_Cmd_AUDIO_SETUP,
    PF_Cmd_AUDIO_SETDOWN,
    PF_Cmd_ARBITRARY_CALLBACK,
    PF_Cmd_SMART_PRE_RENDER,
    PF_Cmd_SMART_RENDER,
    PF_Cmd_RESERVED1,
    PF_Cmd_RESERVED2,
    PF_Cmd_RESERVED3,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA,
    PF_Cmd_TRANSLATE_PARAMS_TO_PREFS,
    PF_Cmd_RESERVED4,
    PF_Cmd_SMART_RENDER_GPU,
    PF_Cmd_GPU_DEVICE_SETUP,
    PF_Cmd_GPU_DEVICE_SETDOWN,
    PF_Cmd_NUM_CMDS,
};

// Single bits for PF_OutData::out_flags, combined with |=, as AEFX_ReportError does with
// DISPLAY_ERROR_MESSAGE.
enum : A_long {
    PF_OutFlag_NON_PARAM_VARY = 0x4,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_PIX_INDEPENDENT = 0x400,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};

// These bits belong in out_flags2, not out_flags. The numbers overlap: 0x400 is PIX_INDEPENDENT in
// out_flags but SUPPORTS_SMART_RENDER in out_flags2, so a flag put into the wrong word reads as
// another flag.
enum : A_long {
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 0x1000000,
    PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 0x2000000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000,
};

// Host application ids.
constexpr A_long PF_APPL_ID_PREMIERE = 0x50724D72;  // 'PrMr'
constexpr A_long PF_APPL_ID_AFTER_EFFECTS = 0x46585443;  // 'FXTC'

// Explicit values, so their order in this list does not matter. PF_ParamDef::param_type is a plain
// A_long, so any integer compiles there.
enum : A_long {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
};
typedef A_long PF_ParamType;

// Bits for PF_ParamDef::flags written as shifts: 1 << 1 is 2, 1 << 5 is 32 and 1 << 6 is 64.
enum : A_long {
    PF_ParamFlag_CANNOT_TIME_VARY = 1 << 1,
    PF_ParamFlag_START_COLLAPSED = 1 << 5,
    PF_ParamFlag_SUPERVISE = 1 << 6,
};

// Bits for PF_ParamDef::ui_flags. They reuse the shifts 1 << 1 and 1 << 5 of the ParamFlag bits
// but live in a separate field, so the two sets must not be mixed.
enum : A_long {
    PF_PUI_CONTROL = 1 << 1,
    PF_PUI_DISABLED = 1 << 5,
    PF_PUI_DONT_ERASE_CONTROL = 1 << 7,
};

// Values for change_flags, which shares storage with id in PF_ParamDef::uu: writing one overwrites
// the other.
enum : A_long { PF_ChangeFlag_NONE = 0, PF_ChangeFlag_CHANGED_VALUE = 1 };
enum : A_long { PF_ValueDisplayFlag_NONE = 0, PF_ValueDisplayFlag_PERCENT = 1 };
// Typed A_short to match PF_FloatSliderDef::precision.
enum : A_short { PF_Precision_INTEGER = 0, PF_Precision_TENTHS = 1, PF_Precision_HUNDREDTHS = 2 };

// Bits for PF_CustomUIInfo::events, combined with |; for example COMP | EFFECT is 5.
enum : A_long {
    PF_CustomEFlag_COMP = 1 << 0,
    PF_CustomEFlag_LAYER = 1 << 1,
    PF_CustomEFlag_EFFECT = 1 << 2,
};

// Typed A_short to fit PF_PreRenderOutput::flags; the two bits together give 3.
enum : PF_RenderOutputFlags {
    PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 0x1,
    PF_RenderOutputFlag_GPU_RENDER_POSSIBLE = 0x2,
};

// Values carried in what_gpu by the pre-render, smart render and GPU device records.
// PF_GPU_Framework_NONE is 0.
enum : PF_GPU_Framework {
    PF_GPU_Framework_NONE = 0,
    PF_GPU_Framework_OPENCL = 1,
    PF_GPU_Framework_METAL = 2,
    PF_GPU_Framework_CUDA = 3,
};

enum : A_long { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

// Pixel formats of After Effects worlds.
constexpr PF_PixelFormat PF_PixelFormat_ARGB32 = PF_FourCC("argb");
constexpr PF_PixelFormat PF_PixelFormat_ARGB64 = PF_FourCC("ae16");
constexpr PF_PixelFormat PF_PixelFormat_ARGB128 = PF_FourCC("ae32");
constexpr PF_PixelFormat PF_PixelFormat_GPU_BGRA128 = PF_FourCC("@CDA");
constexpr PF_PixelFormat PF_PixelFormat_INVALID = PF_FourCC("badf");
// A Premiere Pro pixel format: alpha, red, green, blue, 32-bit float channels.
constexpr PrPixelFormat PrPixelFormat_ARGB_4444_32f = PF_FourCC("ARgb");

// A ratio num / den, with an unsigned denominator; {3, 4} is 0.75.
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

// Four edges rather than origin and size: {0,0,10,10} spans right - left by bottom - top, 10 by
// 10. It counts as empty in UnionLRect unless right > left and bottom > top.
struct PF_LRect {
    A_long left, top, right, bottom;
};
// Plain aliases of one type, so PF_Rect, PF_UnionableRect and PF_LRect pass to each other with no
// conversion.
typedef PF_LRect PF_Rect;
typedef PF_LRect PF_UnionableRect;

struct PF_Point {
    A_long h, v;
};

struct PF_SpecVersion {
    A_short major;
    A_short minor;
};

// Pixels: four channels in the order alpha, red, green, blue.
struct PF_Pixel {
    A_u_char alpha, red, green, blue;
};
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
typedef PF_Pixel PF_Pixel8;
typedef PF_PixelFloat PF_Pixel32;

// A world: a frame of pixels, on the CPU or (for GPU worlds) a device buffer behind `data`.
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    A_long world_flags;
    PF_PixelPtr data;
    // The stride in bytes from one row to the next; row y starts at (char*)data + y * rowbytes.
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_ptr1;
    A_long reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;  // a layer parameter's default layer
};
typedef PF_LayerDef PF_EffectWorld;

struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision;
    A_short display_flags;
    A_long fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
};

struct PF_SliderDef {
    A_long value;
    A_char value_str[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    A_long valid_min, valid_max;
    A_long slider_min, slider_max;
    A_long dephault;
};

// Whole values are shifted into 16.16: 90 is stored as 90 << 16, which is 5898240.
struct PF_AngleDef {
    PF_Fixed value;
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
};

struct PF_CheckBoxDef {
    A_long value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char* nameptr;
    } u;
};

struct PF_PopupDef {
    A_long value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;
    } u;
};

// Only the member matching param_type has meaning. Reading another member reads the same bytes as
// a different record, and the union is as large as PF_LayerDef or whichever member is biggest.
union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FloatSliderDef fs_d;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_PopupDef pd;
};

struct PF_ParamDef {
    // id and change_flags are the same four bytes, so a record carries one or the other at a time.
    union {
        A_long id;
        A_long change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    // 32 bytes written as a literal, equal to PF_MAX_PARAM_NAME_LEN plus the terminator.
    A_char name[32];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};
// Two levels of pointer: params[i] is a PF_ParamDef*, not a record.
typedef PF_ParamDef** PF_ParamList;

struct PF_CustomUIInfo {
    A_long events;
    A_long comp_ui_width, comp_ui_height, comp_ui_alignment;
    A_long layer_ui_width, layer_ui_height, layer_ui_alignment;
    A_long preview_ui_width, preview_ui_height, preview_ui_alignment;
};

// Host functions the effect calls, each given its own effect_ref first. Each reports through
// PF_Err.
struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
};

struct PF_ANSICallbacks {
    // Called through a variadic function pointer, so arguments get default promotions: a float
    // passed arrives as a double.
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
};

struct PF_UtilCallbacks {
    PF_ANSICallbacks ansi;
};

struct SPBasicSuite;

struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_long appl_id;
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    // Every suite helper reaches the host through this pointer. AEGP_SuiteHandler throws
    // PF_Err_BAD_CALLBACK_PARAM when it is null, while the AEFX helpers and AEFX_SuiteScoper call
    // through it directly.
    SPBasicSuite* pica_basicP;
};

struct PF_OutData {
    A_u_long my_version;
    A_char name[32];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    PF_OutFlags out_flags;
    // AEFX_ReportError fills this and raises PF_OutFlag_DISPLAY_ERROR_MESSAGE in out_flags.
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    PF_OutFlags2 out_flags2;
};

// USER_CHANGED_PARAM
struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
};

// SMART_PRE_RENDER and SMART_RENDER
struct PF_RenderRequest {
    PF_LRect rect;
    PF_Field field;
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    // Three bytes after the one-byte PF_Boolean make the padding explicit: rect, field and
    // channel_mask take 24 bytes, the flag and these 3 reach 28, where reserved starts.
    char unused[3];
    A_long reserved[4];
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    A_long solid;
    PF_Boolean reservedB[3];
    A_long ref_width;
    A_long ref_height;
    A_long reserved[6];
};

// Takes the pre_render_data pointer so it can be freed; PF_PreRenderOutput carries the two side by
// side.
typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
};

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    PF_RenderOutputFlags flags;
    // PF_SmartRenderInput has a field of the same name and type, so the pointer set here has a
    // matching slot there.
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_PreRenderCallbacks {
    // checkout_id is an A_long key of the same kind that checkout_layer_pixels and
    // checkin_layer_pixels take in PF_SmartRenderCallbacks.
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step, A_u_long time_scale,
                             PF_CheckoutResult* checkout_result);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
    void* pre_render_data;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
};

struct PF_SmartRenderCallbacks {
    // Worlds come back through PF_EffectWorld**: the effect passes the address of its own pointer,
    // and the callback fills it.
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
};

// GPU_DEVICE_SETUP and GPU_DEVICE_SETDOWN
struct PF_GPUDeviceSetupInput {
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
};
// The void* gpu_data written here has the same type as the one PF_GPUDeviceSetdownInput carries.
struct PF_GPUDeviceSetupOutput {
    void* gpu_data;
};
struct PF_GPUDeviceSetupExtra {
    PF_GPUDeviceSetupInput* input;
    PF_GPUDeviceSetupOutput* output;
};
// Carries the device's gpu_data back, together with what_gpu and device_index, the same pair that
// setup's input named.
struct PF_GPUDeviceSetdownInput {
    void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
};
struct PF_GPUDeviceSetdownExtra {
    PF_GPUDeviceSetdownInput* input;
};

// EVENT
typedef A_long PF_EventType;
// Positional like PF_Cmd: NEW_CONTEXT is 0 and MOUSE_EXITED is 11, so reordering changes the
// values.
enum : PF_EventType {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE,
    PF_Event_DO_CLICK,
    PF_Event_DRAG,
    PF_Event_DRAW,
    PF_Event_DEACTIVATE,
    PF_Event_CLOSE_CONTEXT,
    PF_Event_IDLE,
    PF_Event_KEYDOWN_OBSOLETE,
    PF_Event_ADJUST_CURSOR,
    PF_Event_KEYDOWN,
    PF_Event_MOUSE_EXITED,
};
typedef A_long PF_WindowType;
// NONE is -1, below the windows, which start at COMP = 0.
enum : PF_WindowType { PF_Window_NONE = -1, PF_Window_COMP = 0, PF_Window_LAYER = 1, PF_Window_EFFECT = 2 };
typedef A_long PF_EffectArea;
enum : PF_EffectArea { PF_EA_NONE = 0, PF_EA_PARAM_TITLE = 1, PF_EA_CONTROL = 2 };
// Values for PF_EventExtra::evt_out_flags; PF_EO_NONE is 0.
enum : A_long { PF_EO_NONE = 0, PF_EO_HANDLED_EVENT = 1 };

struct PF_Context {
    A_u_long magic;
    PF_WindowType w_type;
    A_long reserved_flt;
    void* reserved_data;
};
typedef PF_Context* PF_ContextH;

struct PF_EffectAreaInfo {
    PF_ParamIndex index;
    PF_EffectArea area;
    PF_UnionableRect current_frame;
    PF_UnionableRect param_title_frame;
    A_long horiz_offset;
};

struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EffectAreaInfo effect_win;
    A_long evt_out_flags;
};

// Registration: the host asks the module for its effect's names through this callback.
typedef void* PF_PluginDataPtr;
// Every string parameter is const A_u_char*, so an ordinary char literal needs a cast to be
// passed.
typedef PF_Err (*PF_PluginDataCB)(PF_PluginDataPtr inPtr, const A_u_char* inNameString,
                                  const A_u_char* inMatchNameString, const A_u_char* inCategoryString,
                                  const A_u_char* inEntryPointString, A_long inKind, A_long inAPIVersionMajor,
                                  A_long inAPIVersionMinor, A_long inReservedInfo);

// The version word of an effect: major, minor, bug fix, stage and build packed as the host expects.
constexpr A_u_long PF_VERSION(A_u_long major, A_u_long minor, A_u_long bug, A_u_long stage, A_u_long build) {
    // Each part is masked to its width before shifting: major 3 bits, minor 4, bug 4, stage 2,
    // build 9, so build 513 wraps to 1. Example: 1, 2, 3, PF_Stage_RELEASE (3), 4 gives 524288 +
    // 65536 + 6144 + 1536 + 4 = 597508.
    return ((major & 0x7) << 19) | ((minor & 0xF) << 15) | ((bug & 0xF) << 11) | ((stage & 0x3) << 9) |
           (build & 0x1FF);
}
// Positional from DEVELOP = 0 to RELEASE = 3, exactly the range that the two stage bits of
// PF_VERSION hold.
enum : A_u_long { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA, PF_Stage_BETA, PF_Stage_RELEASE };
