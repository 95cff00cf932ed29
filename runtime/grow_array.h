// GrowArray: the engine's growable array of records. Growth copies every
// record deeply into a fresh block; the block never shrinks. Owners pick the
// grow step and minimum capacity.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

template <typename Record>
class GrowArray {
public:
    GrowArray(int32_t growStep = 128, int32_t minimumCapacity = 512)
        : growStep_(growStep > 0 ? growStep : 1), minimumCapacity_(minimumCapacity) {}
    GrowArray(const GrowArray& other)
        : growStep_(other.growStep_), minimumCapacity_(other.minimumCapacity_) {
        CopyFrom(other);
    }
    GrowArray& operator=(const GrowArray& other) {
        if (this != &other) {
            Clear();
            growStep_ = other.growStep_;
            minimumCapacity_ = other.minimumCapacity_;
            CopyFrom(other);
        }
        return *this;
    }
    ~GrowArray() { Clear(); }

    // Makes room for n records: below the capacity nothing happens; otherwise a
    // new block of the minimum, or of step * (n / step + 1), receives copies.
    void Reserve(int32_t n) {
        if (n < capacity_) return;
        int32_t newCapacity = n <= minimumCapacity_ ? minimumCapacity_ : growStep_ * (n / growStep_ + 1);
        Record* block = new Record[newCapacity];
        for (int32_t i = 0; i < count_; ++i) block[i] = data_[i];
        delete[] data_;
        data_ = block;
        capacity_ = newCapacity;
    }

    void Append(const Record& record) {
        Reserve(count_ + 1);
        data_[count_] = record;
        ++count_;
    }

    // Sets the count to n after making room (Reserve's rule); the records
    // kept are not cleared, so owners refill them. Owners that rebuild a batch
    // every call reuse the block this way instead of freeing it.
    void SetCount(int32_t n) {
        if (n < 0) n = 0;
        Reserve(n);
        count_ = n;
    }

    // Unordered removal: the last record takes position i.
    void RemoveAt(int32_t i) {
        data_[i] = Record(data_[count_ - 1]);
        --count_;
    }

    void Clear() {
        delete[] data_;
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    // Sets the step and minimum (owners change them, e.g. after a load).
    void SetGrowth(int32_t growStep, int32_t minimumCapacity) {
        growStep_ = growStep > 0 ? growStep : 1;
        minimumCapacity_ = minimumCapacity;
    }

    Record& operator[](int32_t i) { return data_[i]; }
    const Record& operator[](int32_t i) const { return data_[i]; }
    Record* Data() { return data_; }
    const Record* Data() const { return data_; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t GrowStep() const { return growStep_; }
    int32_t MinimumCapacity() const { return minimumCapacity_; }

private:
    void CopyFrom(const GrowArray& other) {
        if (other.capacity_ == 0) return;
        data_ = new Record[other.capacity_];
        capacity_ = other.capacity_;
        for (int32_t i = 0; i < other.count_; ++i) data_[i] = other.data_[i];
        count_ = other.count_;
    }

    Record* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t growStep_;
    int32_t minimumCapacity_;
};
