/*
 * Provides reference counting, per-thread autorelease pools, strings and errors. autorelease hands
 * an object to the innermost pool of the calling thread, and pools form a stack per thread.
 * Releasing a pool drains it and removes it and every pool pushed after it. Strings and errors
 * built internally with newString are owned outright, while the public factories return them
 * autoreleased.
 */
#include <Foundation/Foundation.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace NS {
namespace {

class StringObject final : public String {
public:
    std::string text;
};

class ErrorObject final : public Error {
public:
    // The domain and description come from newString without autorelease, so the error owns them.
    ~ErrorObject() override {
        domain->release();
        description->release();
    }
    Integer code = 0;
    String* domain = nullptr;
    String* description = nullptr;
};

class PoolObject final : public AutoreleasePool {
public:
    ~PoolObject() override;
    std::vector<Object*> objects;
};

// The calling thread's pools, innermost last.
thread_local std::vector<PoolObject*> threadPools;

PoolObject::~PoolObject() {
    drain();
    // Releasing a pool also releases the pools nested inside it.
    for (auto it = threadPools.rbegin(); it != threadPools.rend(); ++it) {
        if (*it == this) {
            threadPools.erase(std::next(it).base(), threadPools.end());
            break;
        }
    }
}

// Returns an owned string that is not autoreleased. A null text becomes empty.
StringObject* newString(const char* text) {
    auto* s = new StringObject;
    s->text = text ? text : "";
    return s;
}

}  // namespace

Object::Object() = default;
Object::~Object() = default;

void Object::retainObject() {
    count_.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() {
    // acq_rel makes writes done by other threads before their release visible to the thread that
    // deletes the object.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void Object::autoreleaseObject() {
    // With no pool, the object is reported on stderr and keeps its reference for good.
    if (threadPools.empty()) {
        std::fprintf(stderr, "NS::Object %p autoreleased with no pool in place - just leaking\n",
                     static_cast<void*>(this));
        return;
    }
    threadPools.back()->objects.push_back(this);
}

UInteger Object::retainCount() const {
    return count_.load(std::memory_order_relaxed);
}

String* String::string(const char* text, StringEncoding) {
    // string() returns an autoreleased string, while alloc/init leaves the caller owning it.
    return newString(text)->autorelease();
}

String* String::alloc() {
    return new StringObject;
}

String* String::init(const char* text, StringEncoding) {
    static_cast<StringObject*>(this)->text = text ? text : "";
    return this;
}

const char* String::utf8String() const {
    return static_cast<const StringObject*>(this)->text.c_str();
}

UInteger String::length() const {
    return static_cast<const StringObject*>(this)->text.size();
}

bool String::isEqualToString(const String* other) const {
    // A null other compares unequal.
    return other && static_cast<const StringObject*>(this)->text == static_cast<const StringObject*>(other)->text;
}

Error* Error::error(const char* domain, Integer code, const char* description) {
    auto* e = new ErrorObject;
    e->code = code;
    e->domain = newString(domain);
    e->description = newString(description);
    return e->autorelease();
}

Integer Error::code() const {
    return static_cast<const ErrorObject*>(this)->code;
}

String* Error::domain() const {
    return static_cast<const ErrorObject*>(this)->domain;
}

String* Error::localizedDescription() const {
    return static_cast<const ErrorObject*>(this)->description;
}

AutoreleasePool* AutoreleasePool::alloc() {
    return new PoolObject;
}

AutoreleasePool* AutoreleasePool::init() {
    // init is what puts the pool on the thread's stack, so it must be called before objects are
    // autoreleased into it.
    threadPools.push_back(static_cast<PoolObject*>(this));
    return this;
}

void AutoreleasePool::drain() {
    auto& objects = static_cast<PoolObject*>(this)->objects;
    // Releasing may autorelease more objects into this pool; keep going until it is empty.
    while (!objects.empty()) {
        std::vector<Object*> batch;
        batch.swap(objects);
        for (Object* o : batch) {
            o->release();
        }
    }
}

}  // namespace NS
