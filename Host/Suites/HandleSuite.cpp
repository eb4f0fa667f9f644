/*
 * Offers PF Handle Suite 1 on top of the host's handle table. Only allocation and locking can be
 * made to fail through the host's faults, and a failure shows as a null handle or pointer because
 * these calls return no error code.
 */
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

HandleTable& handles() { return HostApplication::current().handles(); }
bool failing(const char* call) { return HostApplication::current().faults().next(call) != PF_Err_NONE; }

PF_Handle newHandle(A_u_longlong size) {
    if (failing("host_new_handle")) return nullptr;
    // The 64-bit size is cast to size_t.
    return handles().allocate(static_cast<size_t>(size));
}
void* lockHandle(PF_Handle handle) { return failing("host_lock_handle") ? nullptr : handles().lock(handle); }
void unlockHandle(PF_Handle handle) { handles().unlock(handle); }
void disposeHandle(PF_Handle handle) { handles().dispose(handle); }
A_u_longlong handleSize(PF_Handle handle) { return handles().size(handle); }

}  // namespace

void offerHandleSuite(SuiteTable& table) {
    static const PF_HandleSuite1 suite{newHandle, lockHandle, unlockHandle, disposeHandle, handleSize};
    table.offer(kPFHandleSuite, kPFHandleSuiteVersion1, &suite);
}

}  // namespace host
