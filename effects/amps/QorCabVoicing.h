#pragma once

#include <array>

// Default settings of the twelve cabinet filter models, indexed by the cabinet simulator's selector
// (Tweed1X8, Tweed1X12, Tweed4X10, Black2X10, Black2X12, VoxAc15, VoxAc30, Ad120Vtx, VoxAd412,
// UkH304X12, UkT754X12, UsV304X12). They are each cabinet's voicing: the simulator never changes
// them. Shared by the models' parameter tables and by the generator that levels the cabinet images.
namespace qor::cabvoicing
{
inline constexpr int kNumModels = 12;
inline constexpr int kNumParams = 13;   // high-pass; then frequency, gain, Q of bands 1 to 4

using Defaults = std::array<float, kNumParams>;

inline constexpr std::array<Defaults, kNumModels> kDefaults { {
    { 60.0f, 90.0f, 5.1f, 1.1f, 190.0f, 1.5f, 0.5f, 3219.0f, 1.0f, 0.3f, 12000.0f, 0.0f, 0.6f },      // Tweed1X8
    { 120.0f, 73.0f, 9.0f, 2.1f, 12000.0f, -6.6f, 0.3f, 1000.0f, 0.0f, 0.1f, 1000.0f, 0.0f, 0.1f },   // Tweed1X12
    { 130.0f, 110.0f, 6.0f, 0.6f, 12000.0f, -6.6f, 0.3f, 1000.0f, 0.0f, 0.1f, 1000.0f, 0.0f, 0.1f },  // Tweed4X10
    { 200.0f, 100.0f, 8.0f, 2.0f, 2223.0f, -11.6f, 8.0f, 1861.0f, 5.0f, 2.8f, 12000.0f, -6.6f, 0.3f }, // Black2X10
    { 100.0f, 100.0f, 6.0f, 1.2f, 12000.0f, -13.0f, 0.3f, 1000.0f, 0.0f, 0.1f, 1000.0f, 0.0f, 0.1f }, // Black2X12
    { 80.0f, 94.0f, 8.0f, 1.4f, 12000.0f, -6.6f, 0.3f, 1000.0f, 0.0f, 0.1f, 1000.0f, 0.0f, 0.1f },    // VoxAc15
    { 60.0f, 180.0f, 4.0f, 1.2f, 12000.0f, -6.6f, 0.3f, 1000.0f, 0.0f, 0.1f, 1000.0f, 0.0f, 0.1f },   // VoxAc30
    { 248.0f, 154.0f, 9.0f, 1.8f, 322.0f, 3.6f, 0.8f, 2947.0f, -2.2f, 3.0f, 1046.0f, -5.0f, 2.0f },   // Ad120Vtx
    { 90.0f, 140.0f, 12.0f, 2.5f, 2313.0f, 2.5f, 1.6f, 1136.0f, -5.1f, 3.0f, 12000.0f, -9.0f, 0.4f }, // VoxAd412
    { 100.0f, 80.0f, 4.0f, 2.0f, 600.0f, -13.8f, 8.4f, 1408.0f, -7.9f, 5.0f, 12000.0f, -7.0f, 0.4f }, // UkH304X12
    { 90.0f, 120.0f, 6.0f, 2.0f, 1432.0f, -5.1f, 2.7f, 925.0f, 5.1f, 2.9f, 11580.0f, -8.0f, 0.4f },   // UkT754X12
    { 110.0f, 100.0f, 9.0f, 1.8f, 2766.0f, -7.4f, 2.0f, 684.0f, -7.4f, 1.8f, 12000.0f, -3.0f, 0.4f }, // UsV304X12
} };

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
