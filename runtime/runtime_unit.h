// The runtime unit's set-up before the program's entry and its teardown after
// the program end, in one fixed order for all of the unit's globals.
#pragma once

// start = true: every global of the unit empty and closed.
// start = false (once, after the engine's shutdown): the command line is
// released, the settings table saved when changed and emptied, every file
// channel closed, the line-slot file written back when changed, and every
// loaded library released - the reverse of the set-up order.
void InitRuntimeUnit(bool start);
