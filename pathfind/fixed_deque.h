// FixedDeque: a ring buffer of fixed capacity with pushes and pops at both
// ends and insertion or removal in the middle by rebuilding the ring into a
// second buffer. Nothing is allocated after sizing; refusals change nothing.
#pragma once

#include <algorithm>
#include <cstdint>

template <typename T>
class FixedDeque {
public:
    explicit FixedDeque(uint32_t capacity = 0) { Allocate(capacity); }
    FixedDeque(const FixedDeque&) = delete;
    FixedDeque& operator=(const FixedDeque&) = delete;
    virtual ~FixedDeque() { Free(); }

    // Drops the contents and both buffers, then sizes as the constructor does.
    bool Resize(uint32_t capacity) {
        Free();
        Allocate(capacity);
        return true;
    }

    void Clear() {
        head_ = 0;
        tail_ = 0;
        empty_ = true;
    }

    bool Empty() const { return empty_; }
    uint32_t Capacity() const { return capacity_; }

    uint32_t Size() const {
        if (empty_) return 0;
        if (tail_ > head_) return tail_ - head_;
        return capacity_ - head_ + tail_;
    }

    // Unchecked: the caller keeps to the size.
    T& Back() { return items_[tail_ == 0 ? capacity_ - 1 : tail_ - 1]; }
    T& At(uint32_t i) { return items_[Slot(i)]; }
    const T& At(uint32_t i) const { return items_[Slot(i)]; }

    bool PushBack(const T& value) {
        if (Full()) return false;
        items_[tail_] = value;
        tail_ = tail_ + 1 == capacity_ ? 0 : tail_ + 1;
        empty_ = false;
        return true;
    }

    bool PushFront(const T& value) {
        if (Full()) return false;
        head_ = head_ == 0 ? capacity_ - 1 : head_ - 1;
        items_[head_] = value;
        empty_ = false;
        return true;
    }

    bool PopBack() {
        if (empty_) return false;
        tail_ = tail_ == 0 ? capacity_ - 1 : tail_ - 1;
        empty_ = head_ == tail_;
        return true;
    }

    bool PopFront() {
        if (empty_) return false;
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
        empty_ = head_ == tail_;
        return true;
    }

    // Makes value the element at index i; i equal to the size appends.
    bool InsertAt(uint32_t i, const T& value) {
        const uint32_t size = Size();
        // The index is checked first: an index past the size could otherwise
        // wrap onto the tail slot and be taken as an append.
        if (i > size) return false;
        const uint32_t p = Slot(i);
        if (p == tail_) return PushBack(value);
        if (p == head_) return PushFront(value);
        if (Full()) return false;
        CopyRun(0, i, scratch_);
        scratch_[i] = value;
        CopyRun(i, size - i, scratch_ + i + 1);
        Rebuilt(size + 1);
        return true;
    }

    // Removes the element at index i.
    bool EraseAt(uint32_t i) {
        const uint32_t size = Size();
        if (i >= size) return false;
        const uint32_t p = Slot(i);
        if (p == (tail_ == 0 ? capacity_ - 1 : tail_ - 1)) return PopBack();
        if (p == head_) return PopFront();
        CopyRun(0, i, scratch_);
        CopyRun(i + 1, size - i - 1, scratch_ + i);
        Rebuilt(size - 1);
        return true;
    }

private:
    // A deque of capacity 0 counts as full, so it refuses every insertion.
    bool Full() const { return capacity_ == 0 || (head_ == tail_ && !empty_); }

    // 64-bit sum: head + i must not wrap for capacities above 2^31.
    uint32_t Slot(uint32_t i) const {
        const uint64_t p = static_cast<uint64_t>(head_) + i;
        return static_cast<uint32_t>(p >= capacity_ ? p - capacity_ : p);
    }

    // Copies count elements from index first on, in order, as at most two
    // block moves (the ring may wrap once).
    void CopyRun(uint32_t first, uint32_t count, T* out) const {
        if (count == 0) return;
        const uint32_t start = Slot(first);
        const uint32_t run = std::min(count, capacity_ - start);
        std::copy(items_ + start, items_ + start + run, out);
        std::copy(items_, items_ + (count - run), out + run);
    }

    // The ring now lies in scratch from slot 0: swap the buffers.
    void Rebuilt(uint32_t size) {
        std::swap(items_, scratch_);
        head_ = 0;
        tail_ = size == capacity_ ? 0 : size;
        empty_ = size == 0;
    }

    void Allocate(uint32_t capacity) {
        if (capacity != 0) {
            items_ = new T[capacity];
            try {
                scratch_ = new T[capacity];
            } catch (...) {
                delete[] items_;
                items_ = nullptr;
                throw;
            }
        }
        capacity_ = capacity;
        head_ = 0;
        tail_ = 0;
        empty_ = true;
    }

    void Free() {
        delete[] items_;
        delete[] scratch_;
        items_ = nullptr;
        scratch_ = nullptr;
        capacity_ = 0;
        head_ = 0;
        tail_ = 0;
        empty_ = true;
    }

    T* items_ = nullptr;
    T* scratch_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t head_ = 0;
    uint32_t tail_ = 0;
    bool empty_ = true;
};
