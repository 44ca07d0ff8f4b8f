#pragma once

#include "effects/preamp/QorTubeHolders.h"
#include "effects/preamp/QorTubePreamp.h"

#include <cstddef>

namespace qor
{
/**
    A schematic of one family (single-tube, feedback, master-volume or push-pull) that owns its two
    small-signal holders, destroyed in reverse member order. The family gives the rows and the
    selector value of its first row; a member is built from its selector value.
*/
template <typename Family, typename Tube68k, typename Tube250k>
class SchematicWith : public Family
{
public:
    SchematicWith (QorTubePreamp& owningPreamp, int selectorValue)
        : Family (owningPreamp, Family::rows[(size_t) (selectorValue - Family::firstSelectorValue)])
    {
    }

    bool tubesLoaded() const noexcept override { return tube68k.isValid() && tube250k.isValid(); }

    Tube68k tube68k;
    Tube250k tube250k;

protected:
    const QorVacuumTube& holder68k() const noexcept override { return tube68k; }
    const QorVacuumTube& holder250k() const noexcept override { return tube250k; }
};

/** A schematic that also owns the holders of its 6V6 power pair (destroyed before the small-signal ones). */
template <typename Family, typename Tube68k, typename Tube250k>
class SchematicWithPowerPair : public SchematicWith<Family, Tube68k, Tube250k>
{
    using SmallSignal = SchematicWith<Family, Tube68k, Tube250k>;

public:
    using SmallSignal::SmallSignal;

    bool tubesLoaded() const noexcept override
    {
        return SmallSignal::tubesLoaded() && powerTube68k.isValid() && powerTube250k.isValid();
    }

    QorTube_6V6_68k powerTube68k;
    QorTube_6V6_250k powerTube250k;

protected:
    const QorVacuumTube& powerHolder68k() const noexcept override { return powerTube68k; }
    const QorVacuumTube& powerHolder250k() const noexcept override { return powerTube250k; }
};
} // namespace qor
