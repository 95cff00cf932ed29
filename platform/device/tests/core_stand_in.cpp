// The device core's stand-in for this test program (see the header).
#include "platform/device/tests/core_stand_in.h"
