// GetPlatformInfo: answers the BASIC program's questions about the machine
// by key ("", "GLEXT:<name>", "ID", "DEVICE", "TIME", "BATTERY"). OS facts
// come from platform/host_info.h; the GL extension answer from a hook that
// the renderer installs once it has a context.
#pragma once

#include <cstdint>

#include "platform/host_info.h"
#include "runtime/strval.h"

// Upper-cases key in place (the caller's text changes) and answers it;
// unknown keys answer "NO_DATA".
StrVal GetPlatformInfo(StrVal& key);

// Whether the current GL context offers the named entry point. Installed by
// the renderer; with none installed every "GLEXT:" key answers "0".
using GlExtensionQuery = bool (*)(const char* name);
void SetGlExtensionQuery(GlExtensionQuery query);

// A program whose machine answers differently installs its own answers: the
// override sees the upper-cased key first and answers true when it set the
// answer; other keys get the answers above. Null removes it.
using PlatformInfoOverride = bool (*)(const char* key, StrVal& answer);
void SetPlatformInfoOverride(PlatformInfoOverride override);

// The pieces of the answers, for the commands and their tests.
// "ID": the four bytes of serial from the lowest up, two hex digits each.
StrVal PlatformIdText(uint32_t serial);
// "TIME": YYYY-MM-DD HH:MM:SS.
StrVal PlatformTimeText(const host::LocalTime& time);
