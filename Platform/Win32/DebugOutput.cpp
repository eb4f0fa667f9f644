/*
 * Passes each OutputDebugStringA text, with its context, to the one listener a caller registered.
 * The listener runs while the lock is held, so setting a new one waits for calls in progress.
 */
#include "Win32StandIn.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex listenerMutex;
QvDebugOutputListener listener = nullptr;
void* listenerContext = nullptr;
}  // namespace

extern "C" void qvWin32SetDebugOutputListener(QvDebugOutputListener newListener, void* context) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = newListener;
    listenerContext = context;
}

extern "C" void OutputDebugStringA(LPCSTR text) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (listener && text) listener(text, listenerContext);
}
