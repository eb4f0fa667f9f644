/*
 * Keeps every Drawing in a process-wide set, so suites given only a context or a Drawbot reference
 * can find the Drawing behind it. A drawing's own references are the addresses of its tag members.
 * Each object the effect makes is held on the heap in objects_ and referred to by its address
 * until releaseObject erases it.
 */
#include "Drawing.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace host {
namespace {

constexpr A_u_long kContextMagic = 0x51564358;  // 'QVCX'

std::mutex registryMutex;
std::set<Drawing*> liveDrawings;
// Atomic because releaseObject updates it outside any lock.
std::atomic<long> misusedReleases{0};

DRAWBOT_ObjectRef asRef(const void* address) {
    return reinterpret_cast<DRAWBOT_ObjectRef>(const_cast<void*>(address));
}

}  // namespace

// The context carries a pointer back to this drawing, and registering it lets ofContext and
// holding find it.
Drawing::Drawing(PF_WindowType window, bool givesReference)
    : context_{kContextMagic, window, 0, this}, givesReference_(givesReference) {
    std::lock_guard<std::mutex> lock(registryMutex);
    liveDrawings.insert(this);
}

Drawing::~Drawing() {
    std::lock_guard<std::mutex> lock(registryMutex);
    liveDrawings.erase(this);
}

DRAWBOT_DrawRef Drawing::reference() const { return givesReference_ ? asRef(&referenceTag_) : nullptr; }
DRAWBOT_SupplierRef Drawing::supplier() const { return asRef(&supplierTag_); }
DRAWBOT_SurfaceRef Drawing::surface() const { return asRef(&surfaceTag_); }

std::vector<DrawnOperation> Drawing::drawn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return drawn_;
}

long Drawing::objectsMade() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

long Drawing::objectsUnreleased() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return long(objects_.size());
}

Drawing* Drawing::ofContext(PF_ContextH context) {
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = std::find_if(liveDrawings.begin(), liveDrawings.end(),
                                    [context](Drawing* drawing) { return &drawing->context_ == context; });
    // The short-circuit reads the context's magic only after the address is known to belong to a
    // live drawing.
    return found == liveDrawings.end() || context->magic != kContextMagic ? nullptr : *found;
}

Drawing* Drawing::holding(DRAWBOT_ObjectRef ref) {
    // Returning early keeps null from matching a drawing whose reference() is null.
    if (!ref) return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto found =
        std::find_if(liveDrawings.begin(), liveDrawings.end(), [ref](Drawing* drawing) { return drawing->holds(ref); });
    return found == liveDrawings.end() ? nullptr : *found;
}

long Drawing::releaseMisuses() { return misusedReleases.load(); }

bool Drawing::holds(DRAWBOT_ObjectRef ref) const {
    // The drawing's own references are fixed addresses, so they are compared without the lock.
    if (ref == reference() || ref == supplier() || ref == surface()) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.count(ref) != 0;
}

DRAWBOT_ObjectRef Drawing::make(DrawbotObject object) {
    auto owned = std::make_unique<DrawbotObject>(std::move(object));
    const DRAWBOT_ObjectRef ref = asRef(owned.get());
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.emplace(ref, std::move(owned));
    // made_ only grows, so objectsMade minus objectsUnreleased gives the number released.
    ++made_;
    return ref;
}

bool Drawing::addRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32& rect) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = objects_.find(path);
    // get_if yields null when the reference holds a brush, font or image, so only a path takes
    // rectangles.
    Path* object = found == objects_.end() ? nullptr : std::get_if<Path>(found->second.get());
    if (!object) return false;
    object->rects.push_back(rect);
    return true;
}

bool Drawing::releaseObject(DRAWBOT_ObjectRef ref) {
    Drawing* drawing = holding(ref);
    bool released = false;
    if (drawing) {
        std::lock_guard<std::mutex> lock(drawing->mutex_);
        // holding does find a drawing's own supplier, surface or reference, but those are not in
        // objects_. Erasing one gives 0, so it counts as a misuse.
        released = drawing->objects_.erase(ref) != 0;
    }
    if (!released) ++misusedReleases;
    return released;
}

void Drawing::record(DrawnOperation operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    drawn_.push_back(std::move(operation));
}

}  // namespace host
