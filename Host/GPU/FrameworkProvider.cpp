/*
 * Default mapping for providers: device memory is copied into a host buffer through read() and
 * copied back through write().
 */
#include "FrameworkProvider.h"

#include <cstddef>
#include <new>

namespace host {

PF_Err FrameworkProvider::map(A_u_long device, void* memory, size_t bytes, bool forWriting, void** host) {
    auto* copy = new (std::nothrow) std::byte[bytes];
    if (!copy) return PF_Err_OUT_OF_MEMORY;
    // Writing replaces every byte, so the device's contents are not read, and the buffer holds
    // unset bytes until the caller fills it.
    if (!forWriting) {
        if (const PF_Err err = read(device, memory, copy, bytes)) {
            delete[] copy;
            return err;
        }
    }
    *host = copy;
    return PF_Err_NONE;
}

PF_Err FrameworkProvider::unmap(A_u_long device, void* memory, void* host, size_t bytes, bool written) {
    auto* copy = static_cast<std::byte*>(host);
    const PF_Err err = written ? write(device, memory, copy, bytes) : PF_Err_NONE;
    // The copy is freed even when the write-back fails, so *host is gone after unmap whatever it
    // returns.
    delete[] copy;
    return err;
}

PF_Err FrameworkProvider::wrap(A_u_long, const void*, size_t, void**) { return PF_Err_UNRECOGNIZED_PARAM_TYPE; }

}  // namespace host
