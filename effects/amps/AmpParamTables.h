#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>

namespace qor
{
/** The parameter tables of the amp models: 58 rows for every engine-based model (ranges shared,
    defaults per model), 8 rows for the dual-channel amp. */
namespace AmpParamTables
{
inline constexpr int kEngineParams = 58;
inline constexpr int kFourteenParams = 8;

/** The 58 defaults of an engine-based model, by effect id (all zero for an unknown id). */
std::array<float, kEngineParams> defaultsFor (int typeId);

/** The full table of an engine-based model. */
std::array<ParamDesc, kEngineParams> make (int typeId);

/** The dual-channel amp's table: Gain, Master, Treble, Middle, Bass, output gain, Presence, Level. */
std::array<ParamDesc, kFourteenParams> makeFourteen();

inline constexpr int kModelsHeadParams = 8;

/** The D-series head's table: model number 0..18, gain, bass, middle, treble, presence and
    master 0..100 (default 50), level 0..40 (default 20). */
std::array<ParamDesc, kModelsHeadParams> makeModelsHead();
} // namespace AmpParamTables
} // namespace qor
