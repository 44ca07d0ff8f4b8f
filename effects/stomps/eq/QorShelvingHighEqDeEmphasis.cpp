/*
 * Supplies the shared high shelf with a parameter table whose defaults are a corner of 3581 Hz and
 * a gain of -4.5 dB.
 */
#include "effects/stomps/eq/QorShelvingHighEqDeEmphasis.h"

namespace qor
{
const std::array<ParamDesc, QorShelvingHighEq::NumParams> QorShelvingHighEqDeEmphasis::kParams { {
    { ParamKind::FrequencyHz, "", "", 15901.0f, 1.0f, 100.0f, 16000.0f, 3581.0f, {} },
    { ParamKind::SignedGain, "", "", 890.0f, 0.1f, -64.0f, 24.0f, -4.5f, {} },
} };

QorShelvingHighEqDeEmphasis::QorShelvingHighEqDeEmphasis (double sr) : QorShelvingHighEq (sr, kParams) {}
} // namespace qor
