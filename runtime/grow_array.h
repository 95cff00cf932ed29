// GrowArray: the engine's growable array of records. The capacity follows
// the owner's grow step and minimum; the storage behind it grows
// geometrically and records move across, so n appends cost O(n).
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
    GrowArray(GrowArray&& other) noexcept
        : growStep_(other.growStep_), minimumCapacity_(other.minimumCapacity_) {
        TakeFrom(other);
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
    GrowArray& operator=(GrowArray&& other) noexcept {
        if (this != &other) {
            Clear();
            growStep_ = other.growStep_;
            minimumCapacity_ = other.minimumCapacity_;
            TakeFrom(other);
        }
        return *this;
    }
    ~GrowArray() { Clear(); }

    // Makes room for n records: below the capacity nothing happens; otherwise
    // the capacity becomes the minimum, or step * (n / step + 1), and the
    // records past the count are empty, as in a fresh block. The storage only
    // moves when it is too small, and then at least doubles.
    void Reserve(int32_t n) {
        if (n < capacity_) return;
        int32_t newCapacity = n <= minimumCapacity_ ? minimumCapacity_ : growStep_ * (n / growStep_ + 1);
        if (newCapacity > storage_) {
            int32_t newStorage = storage_ > INT32_MAX / 2 ? INT32_MAX : 2 * storage_;
            if (newStorage < newCapacity) newStorage = newCapacity;
            Record* block = new Record[newStorage];
            for (int32_t i = 0; i < count_; ++i) block[i] = std::move(data_[i]);
            delete[] data_;
            data_ = block;
            storage_ = newStorage;
        } else {
            for (int32_t i = count_; i < capacity_; ++i) data_[i] = Record();
        }
        capacity_ = newCapacity;
    }

    // Room for exactly n records, for an array about to be filled to a known
    // count: the minimum becomes n, so appending up to n allocates nothing
    // more, and an empty array stays without storage when n is 0.
    void ReserveExactly(int32_t n) {
        minimumCapacity_ = n > 0 ? n : 0;
        Reserve(minimumCapacity_);
    }

    // The record may be one of this array's own: it is taken before the
    // storage can move.
    void Append(const Record& record) {
        Record copy(record);
        Reserve(count_ + 1);
        data_[count_] = std::move(copy);
        ++count_;
    }
    void Append(Record&& record) {
        Record taken(std::move(record));
        Reserve(count_ + 1);
        data_[count_] = std::move(taken);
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
        storage_ = 0;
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
        storage_ = other.capacity_;
        for (int32_t i = 0; i < other.count_; ++i) data_[i] = other.data_[i];
        count_ = other.count_;
    }

    void TakeFrom(GrowArray& other) {
        data_ = other.data_;
        count_ = other.count_;
        capacity_ = other.capacity_;
        storage_ = other.storage_;
        other.data_ = nullptr;
        other.count_ = 0;
        other.capacity_ = 0;
        other.storage_ = 0;
    }

    Record* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;  // as the owner's growth rule gives it
    int32_t storage_ = 0;   // records constructed in the block, at least capacity_
    int32_t growStep_;
    int32_t minimumCapacity_;
};
