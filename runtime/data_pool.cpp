// The current data pool and its two reads.
#include "runtime/data_pool.h"

#include "runtime/errors.h"

namespace {

DataPool* currentPool = nullptr;

// The item to read next; ends the program with error 20 when there is none.
const DataItem& NextItem() {
    if (currentPool == nullptr || currentPool->readIndex < 0 || currentPool->readIndex >= currentPool->count)
        FatalRuntimeError(kErrorDataPool);
    return currentPool->items[currentPool->readIndex++];
}

}  // namespace

DataPool* SelectDataPool(DataPool* pool) {
    if (pool != nullptr) pool->readIndex = 0;
    currentPool = pool;
    return pool;
}

void ReadDataText(StrVal& out) {
    const DataItem& item = NextItem();
    if (item.text != nullptr)
        out = item.text;
    else
        out = item.number;
}

void ReadDataNumber(double& out) {
    const DataItem& item = NextItem();
    out = item.text != nullptr ? ParseNumber(item.text) : item.number;
}
