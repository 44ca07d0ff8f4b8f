/*
 * Clears masterReference on destruction, after which weak references to the object read null.
 */
#include "transport/tuner/TunerInterface.h"

namespace cmn
{
TunerInterface::~TunerInterface()
{
    masterReference.clear();
}
} // namespace cmn
