// One window's drawing for one event: the context the host hands over with the event, the drawing reference,
// supplier and surface behind it, the objects an effect makes from the supplier (each made with one reference,
// which the effect gives back), and everything drawn on the surface. The Drawbot suites find the drawing that
// holds the references they are given.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectDrawbot.h"
#include "DrawnOperations.h"

namespace host {

struct Brush {
    DRAWBOT_ColorRGBA color;
};
struct Font {
    float size;
    FontFace face = FontFace::Default;
};
struct Path {
    std::vector<DRAWBOT_RectF32> rects;
};
using DrawbotObject = std::variant<Brush, Font, Path, ImagePixels>;

class Drawing {
public:
    // givesReference false: a window for which the host has no drawing, so that the context gives no reference.
    explicit Drawing(PF_WindowType window, bool givesReference = true);
    // Frees whatever the effect did not release.
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    PF_ContextH context() { return &context_; }
    DRAWBOT_DrawRef reference() const;  // null when the host gives none
    DRAWBOT_SupplierRef supplier() const;
    DRAWBOT_SurfaceRef surface() const;

    std::vector<DrawnOperation> drawn() const;
    long objectsMade() const;
    // Brushes, fonts, paths and images made and not released.
    long objectsUnreleased() const;

    // The drawing behind a context the host handed out, or null.
    static Drawing* ofContext(PF_ContextH context);
    // The drawing that holds a reference (its own or an object it made), or null.
    static Drawing* holding(DRAWBOT_ObjectRef ref);
    // Releases of anything that is not a live object a drawing made (null, unknown, released already, or a
    // drawing's own supplier, surface or reference), counted over the process.
    static long releaseMisuses();

    DRAWBOT_ObjectRef make(DrawbotObject object);
    // A copy of the live object behind `ref` when it is a T.
    template <class T>
    std::optional<T> get(DRAWBOT_ObjectRef ref) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = objects_.find(ref);
        if (found == objects_.end()) return std::nullopt;
        const T* object = std::get_if<T>(found->second.get());
        return object ? std::optional<T>(*object) : std::nullopt;
    }
    bool addRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32& rect);
    // Gives back the reference an object was made with, in whichever drawing made it; false (and counted) when
    // `ref` is no live object.
    static bool releaseObject(DRAWBOT_ObjectRef ref);
    void record(DrawnOperation operation);

private:
    bool holds(DRAWBOT_ObjectRef ref) const;

    PF_Context context_;
    const bool givesReference_;
    // The drawing's own references are the addresses of these.
    char referenceTag_ = 0, supplierTag_ = 0, surfaceTag_ = 0;
    mutable std::mutex mutex_;
    std::map<DRAWBOT_ObjectRef, std::unique_ptr<DrawbotObject>> objects_;
    std::vector<DrawnOperation> drawn_;
    long made_ = 0;
};

}  // namespace host
