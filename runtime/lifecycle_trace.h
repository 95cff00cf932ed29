// Named steps of start-up, the frame step and shutdown, reported to a sink
// when one is installed (tests check the fixed orders through it).
#pragma once

using LifecycleTraceSink = void (*)(const char* step);
void SetLifecycleTraceSink(LifecycleTraceSink sink);
void TraceLifecycle(const char* step);
