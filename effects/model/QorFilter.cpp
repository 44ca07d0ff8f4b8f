#include "effects/model/QorFilter.h"

#include "effects/model/QorEffectDspRegistry.h"

namespace qor
{
QorFilter::QorFilter (std::int32_t type, double rate, int size)
    : typeId (type), sampleRate (rate), blockSize (size)
{
}

QorFilter::~QorFilter()
{
    model.reset();  // the model goes first, then the buffers
}

std::shared_ptr<QorEffectDsp> QorFilter::createEffectDsp (std::int32_t id) const
{
    return QorEffectDspRegistry::create (id, sampleRate);
}
} // namespace qor
