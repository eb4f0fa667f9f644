// GPU error reporting of the macOS form: a Metal error object becomes a log line and the including GPU source's
// failure code (QV_GPU_FAIL).
#pragma once

#include <Foundation/Foundation.hpp>

#include "LogsController.h"

static inline PF_Err MTLErr(NS::Error* error) {
    if (!error) return PF_Err_NONE;
    QV_LOG_ERROR("Metal error: " << error->localizedDescription()->utf8String());
    return QV_GPU_FAIL;
}
