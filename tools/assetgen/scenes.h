// The backdrops behind the board (four soft landscapes, muted enough that
// the outlined faces stay readable), the menu backdrop and the menu icon.
#pragma once

#include "tools/assetgen/canvas.h"

Canvas DrawBackdrop(int n);
Canvas DrawMenuBackdrop();
Canvas DrawMenuIcon();
