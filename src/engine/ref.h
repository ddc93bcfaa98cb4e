#pragma once
// Handles to scene objects and components. A handle reads as empty once its
// target is destroyed, so components may keep them across frames; raw
// pointers obtained from a handle are valid until the end of the frame only.

#include <memory>
#include <type_traits>

namespace eng {

// Shared by an object and every handle to it; cleared when the object goes.
struct LifeToken {
    bool alive = true;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p), token_(p ? p->lifeToken() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : p_(o.get()), token_(o.get() ? o.get()->lifeToken() : nullptr) {}

    // The target, or nullptr when unset or destroyed.
    T* get() const { return token_ && token_->alive ? p_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        p_ = nullptr;
        token_.reset();
    }
    // Identity of the target, even after it is gone (for remapping copies).
    T* raw() const { return p_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* p_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

}  // namespace eng
