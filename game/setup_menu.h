// The set-up menus before every game: players, a picture and a difficulty
// for each player, and the rounds. Items are sprites; menus run on keys only
// and each ends with the blip and a crossfade of the menu backdrop.
#pragma once

#include "runtime/strarray.h"
#include "runtime/strval.h"
#include "runtime/valarray.h"

// The pictures offered to the players, in menu order.
constexpr int kOfferedPictureCount = 37;
extern const double kOfferedPictures[kOfferedPictureCount];

// Fills one picture and one difficulty per player; returns the rounds (1..10).
double RunSetupMenu(ValArray& pictures, ValArray& difficulties);
// A vertical list of item sprites under a caption; answers the index
// highlighted in the last frame drawn.
double RunListMenu(StrVal& caption, double icon, ValArray& items, double selection);
// Renders each text into a caption sprite from slot `first` on and lists
// their numbers. Returns 0.
double MakeCaptionSprites(StrArray& texts, ValArray& numbers, double first);
