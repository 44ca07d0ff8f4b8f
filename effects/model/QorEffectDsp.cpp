/*
 * Holds what effect models share: parameter values with their working states, a memory block of
 * fixed layout, and input copies cleared of non-finite samples. A step setting or table default
 * goes through applyValue, which stores it and then lets the model's setParameter derive the
 * working data. process may read that data at the same moment, hence the relaxed atomics. A
 * model's constructor builds the memory block first and installs the table last, since installing
 * already calls setParameter; prepare then sizes the scratch for the input copies.
 */
#include "effects/model/QorEffectDsp.h"

#include "common/core/MathUtil.h"
#include "common/core/ResourceStore.h"
#include "effects/model/kit/ModelKit.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qor
{
namespace
{
/** Copies a built-in resource into [dest, dest + capacity); a shorter or missing resource leaves
    the rest zero, so the header keeps its fixed size and modelData its fixed offset. */
void copyResource (int resource, std::uint8_t* dest, std::size_t capacity)
{
    // Relies on dest being zeroed by the caller: nothing is written beyond the loaded bytes.
    juce::MemoryBlock bytes;
    if (cmn::loadResource (resource, bytes))
        std::memcpy (dest, bytes.getData(), juce::jmin (capacity, bytes.getSize()));
}

} // namespace

// The rate is needed this early because initMemoryBlock, called from a model's constructor,
// derives the decay factor from it.
QorEffectDsp::QorEffectDsp (double rate)
    : sampleRate (static_cast<float> (rate))
{
}

QorEffectDsp::~QorEffectDsp() = default;

void QorEffectDsp::prepare (int newBlockSize, double newSampleRate)
{
    blockSize = newBlockSize;
    // The scratch grows but never shrinks: 512 samples take 1536 floats, and a later prepare for
    // 256 keeps them.
    if (newBlockSize > finiteScratchSamples)
    {
        finiteScratch = std::make_unique<float[]> (3 * (std::size_t) newBlockSize);
        finiteScratchSamples = newBlockSize;
    }
    // Goes last and through the virtual setter, so an override already sees the new block size.
    setSampleRate (static_cast<float> (newSampleRate));
}

// Calls process again from inside process. The copies are finite, so the check at its start finds
// nothing the second time and the nesting ends at one level.
bool QorEffectDsp::processFiniteCopy (void* context, const float* const* in, float* const* out, int numSamples,
                                      bool withKey) noexcept
{
    // Without a large enough scratch the caller carries on with the inputs as they came.
    if (numSamples > finiteScratchSamples)
        return false;

    auto copyFinite = [this, numSamples] (const float* src, int slot) -> const float* {
        if (src == nullptr)
            return nullptr;
        // The stride is the allocated size, not numSamples: with 512 allocated, the key in slot 2
        // starts at float 1024.
        float* copy = finiteScratch.get() + (std::size_t) slot * (std::size_t) finiteScratchSamples;
        for (int i = 0; i < numSamples; ++i)
            copy[i] = std::isfinite (src[i]) ? src[i] : 0.0f;
        return copy;
    };
    // Only the pointers the model reads are touched: a mono model may be handed a one-entry array.
    const bool stereo = numInputChannels > 1;
    // All copies are made before process writes anything, so out may share memory with in.
    finitePointers[0] = copyFinite (in[0], 0);
    // A mono model's second channel carries the same mono mix as its first.
    finitePointers[1] = stereo ? copyFinite (in[1], 1) : finitePointers[0];
    finitePointers[2] = withKey ? copyFinite (in[2], 2) : nullptr;
    process (context, finitePointers.data(), out, numSamples);
    return true;
}

void QorEffectDsp::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
}

void QorEffectDsp::initMemoryBlock (std::size_t blockBytes, const void* image, int imageBytes)
{
    // A smaller request is raised to the header size, so the subtraction of headerBytes below
    // cannot wrap around.
    memoryBlockSize = juce::jmax (blockBytes, static_cast<std::size_t> (headerBytes));
    memoryBlock = std::make_unique<std::uint8_t[]> (memoryBlockSize);  // value-initialised: zeros

    auto* block = memoryBlock.get();
    copyResource (laneConstantsResource, block, laneConstantBytes);
    copyResource (sharedConstantsResource, block + laneConstantBytes, sharedConstantBytes);

    // Per-sample factor of a 60 dB decay in 40 ms, for the rate held now; not recomputed later.
    decayCoefficient = static_cast<float> (std::pow (0.001, 1.0 / (static_cast<double> (sampleRate) * 40.0 * 0.001)));
    // Replaces the first float of the shared constants, so it has to follow the resource copy. At
    // 48000 Hz the factor is 0.001 to the power 1 / 1920, about 0.9964.
    std::memcpy (block + laneConstantBytes, &decayCoefficient, sizeof (float));

    // The image is cut to the room behind the header: a block of 1000 bytes takes at most 484.
    modelData = block + headerBytes;
    if (image != nullptr && imageBytes > 0)
        std::memcpy (modelData, image, juce::jmin (static_cast<std::size_t> (imageBytes), memoryBlockSize - headerBytes));
}

void QorEffectDsp::initMemoryBlock (std::size_t blockBytes, int imageResource)
{
    juce::MemoryBlock image;
    cmn::loadResource (imageResource, image);
    initMemoryBlock (blockBytes, image.getData(), static_cast<int> (image.getSize()));
}

// Reaches the model's override of setParameter, which does not exist yet while the base
// constructor runs; hence the call from the model's own constructor.
void QorEffectDsp::setParameterTable (const ParamDesc* table, int count)
{
    paramTable = table;
    const auto newCount = static_cast<std::uint32_t> (juce::jmax (0, count));

    // Release what was held before allocating again (the counts may differ).
    values.reset();
    paramState.reset();
    paramCount = 0;

    values = std::make_unique<std::atomic<std::uint32_t>[]> (newCount);
    paramState = std::make_unique<std::atomic<float>[]> (newCount);
    for (std::uint32_t i = 0; i < newCount; ++i)
    {
        values[i].store (0, std::memory_order_relaxed);
        paramState[i].store (0.0f, std::memory_order_relaxed);
    }
    // Set once the arrays are filled but before the defaults are applied: at a count of 0
    // setParamState would drop what the model stores.
    paramCount = newCount;

    // Without a table the values stay 0 and the step functions ignore their index.
    if (table == nullptr)
        return;

    // The bound is read again after every call: a model may change its table while applying.
    for (std::uint32_t i = 0; i < paramCount; ++i)
        applyValue (static_cast<int> (i), paramTable[i].defaultValue);
}

void QorEffectDsp::applyValue (int index, float value)
{
    // Stored before setParameter runs, so a model that reads the value back there gets the new
    // one. It is kept unclamped; limiting is left to setParameter.
    values[(size_t) index].store (std::bit_cast<std::uint32_t> (value), std::memory_order_relaxed);
    // Keeps the earlier flag because calls nest: when setParameter calls applyDependentValue, the
    // inner call restores true and only the outer one returns to false.
    const bool wasInUpdate = inUpdate.exchange (true);
    setParameter (index, value);
    inUpdate.store (wasInUpdate);
}

void QorEffectDsp::applyDependentValue (int index, float value)
{
    // The unsigned cast turns a negative index into a huge one, so one comparison rejects both
    // ends.
    if (static_cast<std::uint32_t> (index) >= paramCount || paramTable == nullptr)
        return;
    applyValue (index, value);
}

void QorEffectDsp::setParameterSteps (int index, int steps)
{
    if (static_cast<std::uint32_t> (index) >= paramCount || paramTable == nullptr)
        return;

    const auto& desc = paramTable[index];
    // With a minimum of -12 and a step of 0.5, 10 steps give -7.
    const float value = static_cast<float> (steps) * desc.step + desc.min;
    applyValue (index, value);
}

std::int32_t QorEffectDsp::getParameterSteps (int index) const
{
    if (static_cast<std::uint32_t> (index) >= paramCount || paramTable == nullptr)
        return 0;

    const auto& desc = paramTable[index];
    const float range = desc.max - desc.min;
    if (! (range > 0.0f) || ! (desc.step > 0.0f))
        return 0;  // a single-valued parameter has only step 0

    // Rounded because the quotient need not come out whole in floats. A range of -12..12 in steps
    // of 0.5 has 48 steps, and -7 reads back as 5 / 24 * 48 = 10.
    const float stepCount = cmn::roundHalfEven (range / desc.step);
    float v = getValue (index);
    // The stored value may lie outside the range, and a pattern from setValueBits may be a NaN.
    // Below the range or NaN reads as step 0, above it as the last step.
    v = (v < desc.min || std::isnan (v)) ? desc.min : juce::jmin (v, desc.max);
    return cmn::roundHalfEvenToInt ((v - desc.min) / range * stepCount);
}

void QorEffectDsp::setSharedObject (int index, std::shared_ptr<QorNamedMemBlock> object)
{
    if (static_cast<std::uint32_t> (index) >= paramCount)
        return;

    std::shared_ptr<QorNamedMemBlock> replaced;  // released outside the lock
    // Locals are destroyed in reverse order, so the lock, declared after replaced, is released
    // before the old object goes.
    const juce::ScopedLock sl (sharedObjectLock);
    // Creates the entry on first use; a null object leaves an empty entry, which reads as null.
    auto& slot = sharedObjects[index];
    replaced = std::exchange (slot, std::move (object));
}

std::shared_ptr<QorNamedMemBlock> QorEffectDsp::getSharedObject (int index) const
{
    // The returned pointer shares ownership, so the object outlives a replacement made after the
    // lock is released.
    const juce::ScopedLock sl (sharedObjectLock);
    const auto it = sharedObjects.find (index);
    return it == sharedObjects.end() ? nullptr : it->second;
}

float QorEffectDsp::getValue (int index) const noexcept
{
    return std::bit_cast<float> (static_cast<std::uint32_t> (getValueBits (index)));
}

std::int32_t QorEffectDsp::getValueBits (int index) const noexcept
{
    if (static_cast<std::uint32_t> (index) >= paramCount)
        return 0;
    // Values are held as integers so that a hash from setValueBits comes back bit for bit.
    return static_cast<std::int32_t> (values[(size_t) index].load (std::memory_order_relaxed));
}

void QorEffectDsp::setValueBits (int index, std::int32_t bits) noexcept
{
    if (static_cast<std::uint32_t> (index) < paramCount)
        values[(size_t) index].store (static_cast<std::uint32_t> (bits), std::memory_order_relaxed);
}

float QorEffectDsp::getParamState (int index) const noexcept
{
    if (static_cast<std::uint32_t> (index) >= paramCount)
        return 0.0f;
    return paramState[(size_t) index].load (std::memory_order_relaxed);
}

void QorEffectDsp::setParamState (int index, float state) noexcept
{
    if (static_cast<std::uint32_t> (index) < paramCount)
        paramState[(size_t) index].store (state, std::memory_order_relaxed);
}

float QorEffectDsp::storeNormalised (int index, float value) noexcept
{
    if (index < 0 || index >= getParamCount())
        return 0.0f;
    const auto& desc = getParamTable()[index];
    const float n = kit::normalise (value, desc.min, desc.max);
    setParamState (index, n);
    return n;
}

void QorEffectDsp::storeLimited (int index, float value, float offset) noexcept
{
    if (index < 0 || index >= getParamCount())
        return;
    const auto& desc = getParamTable()[index];
    // The self-comparison catches NaN, which std::clamp would pass through. The offset comes after
    // the limit, so the result may leave the range: 12 in 0..10 with offset 1 stores 11.
    const float v = value == value ? std::clamp (value, desc.min, desc.max) : desc.min;
    setParamState (index, v + offset);
}

float QorEffectDsp::normalise (const ParamDesc& desc, float value) noexcept
{
    const float v = juce::jlimit (desc.min, desc.max, value);
    // 6 in -12..12 gives 0.75; an empty range gives 0 instead of dividing by zero.
    return desc.max > desc.min ? (v - desc.min) / (desc.max - desc.min) : 0.0f;
}

float QorEffectDsp::readModelFloat (int byteOffset) const noexcept
{
    return std::bit_cast<float> (static_cast<std::uint32_t> (readModelInt (byteOffset)));
}

void QorEffectDsp::writeModelFloat (int byteOffset, float value) noexcept
{
    writeModelInt (byteOffset, std::bit_cast<std::int32_t> (value));
}

std::int32_t QorEffectDsp::readModelInt (int byteOffset) const noexcept
{
    // The header's 516 bytes are a multiple of 4, so such an offset keeps the word aligned, as
    // std::atomic_ref requires. Offsets are not checked against the block size.
    jassert (modelData != nullptr && byteOffset % 4 == 0);
    auto* word = reinterpret_cast<std::int32_t*> (modelData + byteOffset);
    // Relaxed order protects one word, not a group: process may see one new word beside another
    // still old.
    return std::atomic_ref<std::int32_t> (*word).load (std::memory_order_relaxed);
}

void QorEffectDsp::writeModelInt (int byteOffset, std::int32_t value) noexcept
{
    jassert (modelData != nullptr && byteOffset % 4 == 0);
    auto* word = reinterpret_cast<std::int32_t*> (modelData + byteOffset);
    // While a word is shared this way, plain access to it from another thread would be a data
    // race, so both sides go through these helpers.
    std::atomic_ref<std::int32_t> (*word).store (value, std::memory_order_relaxed);
}
} // namespace qor
