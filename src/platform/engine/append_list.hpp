#pragma once
// A list of plain values that grows only at its end, with the append kept
// small enough to be inlined in a hot loop (std::vector's is often not).

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace gb {

template <class T>
class AppendList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void push_back(const T& value) {
        if (size_ == capacity_) grow();
        data_[size_++] = value;
    }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }
    const T* data() const { return data_.get(); }
    T* begin() { return data_.get(); }
    T* end() { return data_.get() + size_; }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + size_; }
    // Removes the values `remove` picks, keeping the others in order;
    // returns how many went.
    template <class Pick>
    std::size_t erase_if(Pick remove) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            if (!remove(data_[i])) data_[kept++] = data_[i];
        }
        const std::size_t gone = size_ - kept;
        size_ = kept;
        return gone;
    }
    void swap(AppendList& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    [[gnu::noinline]] void grow() {
        const std::size_t capacity = capacity_ * 2 + 64;
        std::unique_ptr<T[]> data(new T[capacity]);
        if (size_ > 0) std::memcpy(data.get(), data_.get(), size_ * sizeof(T));
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace gb
