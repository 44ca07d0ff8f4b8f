/*
 * Ends a display's life by turning weak references to it null.
 */
#include "common/tuner/TunerInterface.h"

namespace cmn
{
TunerInterface::~TunerInterface()
{
    masterReference.clear();
}
} // namespace cmn
