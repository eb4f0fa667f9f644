#ifndef QV_FOUNDATION_HPP
#define QV_FOUNDATION_HPP

// Foundation objects of the Metal stand-in: reference-counted objects, autorelease pools,
// strings and errors. Objects that a `new`, `alloc` or `copy` call returns are owned by the
// caller (release them); everything else is autoreleased or owned by its parent.

#include <atomic>
#include <cstddef>

#define QV_METAL_API __attribute__((visibility("default")))

namespace NS {

using UInteger = std::size_t;
using Integer = std::ptrdiff_t;

class QV_METAL_API Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retainObject();
    void release();
    // Hands one reference to the innermost autorelease pool of the calling thread.
    void autoreleaseObject();
    UInteger retainCount() const;

protected:
    Object();
    virtual ~Object();

private:
    std::atomic<UInteger> count_{1};
};

// Typed retain/autorelease for a class T derived from it.
template <class T> class Referencing : public Object {
public:
    T* retain() {
        retainObject();
        return static_cast<T*>(this);
    }
    T* autorelease() {
        autoreleaseObject();
        return static_cast<T*>(this);
    }
};

enum StringEncoding : UInteger { ASCIIStringEncoding = 1, UTF8StringEncoding = 4 };

class QV_METAL_API String : public Referencing<String> {
public:
    // An autoreleased string holding a copy of the NUL-terminated text.
    static String* string(const char* text, StringEncoding encoding = UTF8StringEncoding);
    static String* alloc();
    String* init(const char* text, StringEncoding encoding = UTF8StringEncoding);

    const char* utf8String() const;
    UInteger length() const;   // in bytes of UTF-8
    bool isEqualToString(const String* other) const;

protected:
    String() = default;
};

using ErrorDomain = String*;

class QV_METAL_API Error : public Referencing<Error> {
public:
    // An autoreleased error.
    static Error* error(const char* domain, Integer code, const char* description);

    Integer code() const;
    String* domain() const;
    String* localizedDescription() const;

protected:
    Error() = default;
};

class QV_METAL_API AutoreleasePool : public Object {
public:
    static AutoreleasePool* alloc();
    // Makes the pool the calling thread's innermost one.
    AutoreleasePool* init();
    // Releases everything autoreleased into the pool so far; the pool stays in place.
    void drain();

protected:
    AutoreleasePool() = default;
};

}  // namespace NS

#endif  // QV_FOUNDATION_HPP
