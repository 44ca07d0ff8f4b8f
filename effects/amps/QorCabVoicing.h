#pragma once

#include <array>

// Data shared by the twelve cabinet filter models and the generator of their images: which
// resource holds each model's image, and the layout of an image. Selector order is the cabinet
// simulator's: Tweed1X8, Tweed1X12, Tweed4X10, Black2X10, Black2X12, VoxAc15, VoxAc30, Ad120Vtx,
// VoxAd412, UkH304X12, UkT754X12, UsV304X12.
namespace qor::cabvoicing
{
inline constexpr int kNumModels = 12;
inline constexpr int kNumParams = 13;   // high-pass; then frequency, gain, Q of bands 1 to 4
/** Built-in resource numbers of each model's cabinet image; its speaker taps follow at +1. */
inline constexpr std::array<int, kNumModels> kImageResource { 1446, 1448, 1450, 1442, 1444, 1458,
                                                              1460, 1440, 1462, 1452, 1454, 1456 };

/** Byte offsets in a cabinet image. */
namespace image
{
inline constexpr int kSize = 340;
inline constexpr int kDelay1 = 0, kDelay2 = 4, kGain1 = 16, kGain2 = 20;
inline constexpr int kHighPass = 32;    // b0, b1 at 32, 36; c1 at 48
inline constexpr int kHighPassIn = 64;
inline constexpr int kBands = 68;       // 32 bytes per band: b0, b1, b2, unused, c1, c2
inline constexpr int kBandStride = 32;
inline constexpr int kInputGain = 196;
inline constexpr int kHighPassOut = 200;
inline constexpr int kBandOut = 208;    // 8 bytes per band: y[n-1], y[n-2]
inline constexpr int kPending = 312;
inline constexpr int kMask = 316;
inline constexpr int kWriteCounter = 332;
inline constexpr int kDelayLine = 336;
inline constexpr int kDelayLength = 1024;
inline constexpr int kTapsSize = 80;
inline constexpr int kNumTaps = 20;
} // namespace image
} // namespace qor::cabvoicing
