// The life-cycle trace: nothing happens unless a sink is installed.
#include "runtime/lifecycle_trace.h"

namespace {
LifecycleTraceSink traceSink = nullptr;
}

void SetLifecycleTraceSink(LifecycleTraceSink sink) { traceSink = sink; }

void TraceLifecycle(const char* step) {
    if (traceSink) traceSink(step);
}
