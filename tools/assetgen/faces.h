// The 63 cartoon faces the players search through: 64 x 36 pictures on the
// sprite key colour, the face inside columns 17..46 and rows 0..31 around the
// pick centre (32, 18).
#pragma once

#include "tools/assetgen/canvas.h"

constexpr Rgb kSpriteKey{255, 0, 128};  // 0x8000FF
constexpr int kFaceCount = 63;

// The features that make face n: skin, eyes, nose and mouth together differ
// between every two faces; hair, hats, brows, glasses and beards vary freely.
struct FaceFeatures {
    int skin = 0, eyes = 0, nose = 0, mouth = 0;
    int hairStyle = 0, hairColor = 0, hat = 0, brows = 0, glasses = 0, beard = 0;
};

FaceFeatures FeaturesOf(int n);
Canvas DrawFace(int n);
