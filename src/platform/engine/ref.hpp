#pragma once
// Weak handles to objects and components. A handle reads as empty once its
// target has been removed from the world, which is how game code asks
// "is this reference still alive".

#include <memory>

namespace gb {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(const std::shared_ptr<T>& target) : target_(target) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : target_(other.weak()) {}

    // The target, or nullptr once it has been removed.
    T* get() const {
        T* raw = target_.lock().get();
        return raw && alive(*raw) ? raw : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    void reset() { target_.reset(); }
    const std::weak_ptr<T>& weak() const { return target_; }

private:
    // Objects and components both know whether the world has removed them.
    static bool alive(const T& target) { return !target.removed(); }

    std::weak_ptr<T> target_;
};

}  // namespace gb
