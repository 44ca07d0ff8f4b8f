#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>
#include <cstdint>

/**
    Built-in parameter tables of the speaker-cabinet filter models, the impulse-response cabinets
    and the stomp-box circuit engine. Each model's constructor passes its table's data() and
    size() to setParameterTable; the tables are filled during static initialisation and never
    change.
*/
namespace qor::paramtables
{
/** Record 0: one-pole high-pass corner in Hz. Records 1 + 3k, 2 + 3k, 3 + 3k (k = 0..3):
    frequency in Hz, gain in dB and Q of peaking band k + 1. The defaults are the cabinet's voicing. */
inline constexpr int cabinetRecords = 13;
using CabinetTable = std::array<ParamDesc, cabinetRecords>;

extern const CabinetTable cabAd120Vtx;      // 0x114
extern const CabinetTable cabBlack2X10;     // 0x116
extern const CabinetTable cabBlack2X12;     // 0x117
extern const CabinetTable cabTweed1X8;      // 0x118
extern const CabinetTable cabTweed1X12;     // 0x119
extern const CabinetTable cabTweed4X10;     // 0x11A
extern const CabinetTable cabUkH304X12;     // 0x11B
extern const CabinetTable cabUkT754X12;     // 0x11C
extern const CabinetTable cabUsV304X12;     // 0x11D
extern const CabinetTable cabVoxAc15;       // 0x11E
extern const CabinetTable cabVoxAc30;       // 0x11F
extern const CabinetTable cabVoxAd412;      // 0x120

/** The table of a cabinet model by its type id (0x114, 0x116..0x120), or nullptr. */
const CabinetTable* cabinetTableFor (std::int32_t typeId) noexcept;

/** Shared by both impulse-response cabinets: "Model", "Mic_Pos", "Mic_Dist" select the built-in
    response, then "loCut", "hiCut", "Mix" (percent) and "Volume" (dB). */
inline constexpr int irCabinetRecords = 7;
extern const std::array<ParamDesc, irCabinetRecords> irCabinet;

/** The stomp-box circuit engine: circuit type, oversampling, drive and knob positions
    (used normalised), then gains, frequencies and levels; records 13, 15, 17, 18 and 20 are in
    tenths. */
inline constexpr int stompBoxRecords = 21;
extern const std::array<ParamDesc, stompBoxRecords> stompBox;
} // namespace qor::paramtables
