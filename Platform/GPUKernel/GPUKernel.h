#ifndef GPU_KERNEL_H
#define GPU_KERNEL_H

// One kernel source, three kernel languages. Choose the form before including:
//   GK_OPENCL  OpenCL C text, compiled at run time
//   GK_METAL   Metal text, compiled at run time
//   (nvcc)     CUDA, compiled ahead of time (__CUDACC__)
//
// A kernel is declared once:
//
//   GK_KERNEL_FUNCTION(Name,
//       ((GK_READ, float4, inPixels))((GK_WRITE, float4, outPixels))((GK_PARAMS, Block, params)),
//       ((int, pitch))((unsigned int, width)),
//       position)
//   { ...body: buffers and values as named, `position` the thread's (x, y) as uint2... }
//
// Buffers come first in the argument list, then the scalar values, in the order given.
// OpenCL and CUDA take every argument on its own. Metal takes the buffers as buffers
// 0..n-1 and the values packed, in order, into a record `NameValues` in buffer n.

#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/seq/size.hpp>
#include <boost/preprocessor/tuple/elem.hpp>

#define GK_KERNEL_FORM 1

// A `#` that survives preprocessing: lines starting with GK_HASH reach the kernel text as
// directives for the run-time compiler.
#define GK_HASH #

#define GK_BUFFER_KIND(buffer) BOOST_PP_TUPLE_ELEM(3, 0, buffer)
#define GK_BUFFER_TYPE(buffer) BOOST_PP_TUPLE_ELEM(3, 1, buffer)
#define GK_BUFFER_NAME(buffer) BOOST_PP_TUPLE_ELEM(3, 2, buffer)
#define GK_VALUE_TYPE(value) BOOST_PP_TUPLE_ELEM(2, 0, value)
#define GK_VALUE_NAME(value) BOOST_PP_TUPLE_ELEM(2, 1, value)

// "kind type* name" for each buffer, comma separated.
#define GK_PP_BUFFER_PARAM(r, data, i, buffer) \
    BOOST_PP_COMMA_IF(i) GK_BUFFER_KIND(buffer) GK_BUFFER_TYPE(buffer)* GK_BUFFER_NAME(buffer)
#define GK_BUFFER_PARAMS(buffers) BOOST_PP_SEQ_FOR_EACH_I(GK_PP_BUFFER_PARAM, ~, buffers)

// "name" for each buffer, comma separated.
#define GK_PP_BUFFER_ARG(r, data, i, buffer) BOOST_PP_COMMA_IF(i) GK_BUFFER_NAME(buffer)
#define GK_BUFFER_ARGS(buffers) BOOST_PP_SEQ_FOR_EACH_I(GK_PP_BUFFER_ARG, ~, buffers)

// ", type name" for each value.
#define GK_PP_VALUE_PARAM(r, data, value) , GK_VALUE_TYPE(value) GK_VALUE_NAME(value)
#define GK_VALUE_PARAMS(values) BOOST_PP_SEQ_FOR_EACH(GK_PP_VALUE_PARAM, ~, values)

// ", prefix name" for each value (prefix may be empty or a record access such as `v->`).
#define GK_PP_VALUE_ARG(r, prefix, value) , prefix GK_VALUE_NAME(value)
#define GK_VALUE_ARGS(prefix, values) BOOST_PP_SEQ_FOR_EACH(GK_PP_VALUE_ARG, prefix, values)

// "type name;" for each value: the members of the Metal values record.
#define GK_PP_VALUE_MEMBER(r, data, value) GK_VALUE_TYPE(value) GK_VALUE_NAME(value);
#define GK_VALUE_MEMBERS(values) BOOST_PP_SEQ_FOR_EACH(GK_PP_VALUE_MEMBER, ~, values)

// The kernel body lives in a device function that the framework's entry calls: that keeps
// the body the same text in every form.
#define GK_BODY_NAME(name) name##_body
#define GK_BODY_SIGNATURE(name, buffers, values, position) \
    GK_DEVICE_FUNCTION void GK_BODY_NAME(name)(GK_BUFFER_PARAMS(buffers) GK_VALUE_PARAMS(values), uint2 position)

#if defined(GK_OPENCL)
#include "GPUKernel_OpenCL.h"
#elif defined(GK_METAL)
#include "GPUKernel_Metal.h"
#elif defined(__CUDACC__)
#include "GPUKernel_CUDA.h"
#else
#error "Choose a kernel form: GK_OPENCL, GK_METAL, or compile with nvcc"
#endif

#endif  // GPU_KERNEL_H
