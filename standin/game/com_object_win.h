#pragma once

// What the stand-in's COM objects share (composition_win.cpp): a reference count with
// QueryInterface, the methods they do not offer, and references released after a lock.
//
// Thread use: as the objects that use them.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace kmap::standin {

// Moves the reference `object` holds to `later`.
template <typename T>
void releaseLater(T*& object, std::vector<IUnknown*>& later) {
    if (object != nullptr) {
        later.push_back(object);
        object = nullptr;
    }
}

inline void releaseAll(std::vector<IUnknown*>& objects) {
    for (IUnknown* object : objects) {
        object->Release();
    }
    objects.clear();
}

// A reference to a part of a composition tree that changes in two steps: set now, shown from
// the next commit of its device on. Used under the tree's lock; the references it drops go to
// `later`, to be released once the lock is let go.
template <typename T>
class CommittedReference {
public:
    T* shown() const { return shown_; }
    void set(T* object, std::vector<IUnknown*>& later) {
        if (object != nullptr) {
            object->AddRef();
        }
        releaseLater(pending_, later);
        pending_ = object;
    }
    void commit(std::vector<IUnknown*>& later) {
        if (shown_ != pending_) {
            releaseLater(shown_, later);
            shown_ = pending_;
            if (shown_ != nullptr) {
                shown_->AddRef();
            }
        }
    }
    void clear(std::vector<IUnknown*>& later) {
        releaseLater(pending_, later);
        releaseLater(shown_, later);
    }

private:
    T* pending_ = nullptr;
    T* shown_ = nullptr;
};

// A method the plug-in never calls: the stand-in does not offer it.
#define NOT_OFFERED(name, ...)                             \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { \
        return E_NOTIMPL;                                  \
    }

// One reference count and QueryInterface for `Interface` and the interfaces it derives from.
template <typename Interface, typename... Bases>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface)) ||
            (IsEqualIID(iid, __uuidof(Bases)) || ...)) {
            AddRef();
            *out = static_cast<Interface*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    // `live` counts the objects of this kind that exist, `made` all ever made.
    ComObject(std::atomic<int>& live, std::atomic<std::uint64_t>& made) : live_(live) {
        ++live_;
        ++made;
    }
    virtual ~ComObject() { --live_; }

private:
    std::atomic<ULONG> references_{1};
    std::atomic<int>& live_;
};

}  // namespace kmap::standin
