#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>

namespace qor
{
class QorFilter;
class QorNamedMemBlock;

/** What a parameter's number stands for, as the model's table records it (a 32-bit value; no
    model reads it). */
enum class ParamKind : std::int32_t
{
    Plain = 0,       // a plain number: level, amount, percentage
    Selector = 1,    // a choice among a few steps
    Switch = 2,      // on and off
    TimeMs = 4,      // a time in milliseconds
    FrequencyHz = 8, // a frequency in hertz
    SignedGain = 13  // a signed gain in dB, or an angle
};

/** One parameter of a model: range, resolution and starting value. Every model class keeps a
    static table of these in parameter-index order. Only step, min, max and defaultValue drive
    the DSP layer; the other fields describe the parameter to the rest of the program. */
struct ParamDesc
{
    ParamKind kind = ParamKind::Plain;
    juce::String name;
    juce::String text;      // second text, usually a unit
    float valueCount = 0.0f;
    float step = 1.0f;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    std::array<std::uint8_t, 3> flags {};
};

/**
    The base of every effect model: amps, cabinets, stomps, modulation, delays, reverbs, the
    splitter and the block chain.

    How a model is written:
      - Its constructor takes the sample rate (double) and passes it here. A stereo model sets
        numInputChannels and numOutputChannels to 2. A model with a memory image calls
        initMemoryBlock; every model calls setParameterTable LAST, because it applies each
        default through setParameter.
      - setParameter (index, value) ignores indexes at or above paramCount, usually clamps the
        value to its descriptor's [min, max], keeps (value - min) / (max - min) with
        setParamState and computes what process needs. It runs on a non-audio thread while
        process may be running: write what process reads through atomics (writeModelFloat and
        friends for the memory block, std::atomic members otherwise).
      - process runs on the audio thread: no allocation, no lock, no waiting. in[0], in[1] are
        left and right (a mono model gets the node's mono mix in both), in[2] is the key channel
        (may be null), out[0], out[1] left and right; a mono model writes out[0] only. Any
        numSamples from 0 to the prepared blockSize. Inputs and outputs may be the same buffers.
      - Rate-dependent models override setSampleRate and/or prepare and call the base first.

    The memory block is one zeroed area: a 516-byte common header (four-lane constants, then
    shared coefficients, built from resources 1521 and 1522), then the model's own image at
    modelData, then zeros up to the size the model asked for. Model code addresses it by fixed
    offsets.
*/
class QorEffectDsp
{
public:
    /** Size of the common header in front of modelData. */
    static constexpr int headerBytes = 516;
    /** Bytes of the header taken from resource 1521 (four-lane constants) and 1522 (the rest). */
    static constexpr int laneConstantBytes = 192;
    static constexpr int sharedConstantBytes = headerBytes - laneConstantBytes;
    static constexpr int laneConstantsResource = 1521;
    static constexpr int sharedConstantsResource = 1522;

    explicit QorEffectDsp (double sampleRate);
    virtual ~QorEffectDsp();

    QorEffectDsp (const QorEffectDsp&) = delete;
    QorEffectDsp& operator= (const QorEffectDsp&) = delete;

    /** The model's effect type id. [any] */
    virtual std::int32_t getTypeId() const noexcept = 0;

    /** Applies one parameter value in the parameter's own unit. [message / chain-update thread] */
    virtual void setParameter (int index, float value) = 0;

    /** Stores the largest block size and the rate (through setSampleRate) and sizes the scratch
        processedFiniteCopy copies into. May allocate. Never concurrent with process. */
    virtual void prepare (int blockSize, double sampleRate);

    /** Processes one block; see the class comment for the channel layout. [audio] */
    virtual void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept = 0;

    /** Stores the rate. Never concurrent with process. */
    virtual void setSampleRate (float sampleRate);

    /** The fixed delay, in samples, of the model's output behind its input (a round trip through
        an internal rate, say), as it stands after prepare; 0 for most models. The chain delays
        parallel dry paths by it so that they stay in step. [any] */
    virtual int getLatencySamples() const noexcept { return 0; }

    /** Sets parameter index to steps x step + min (no clamping here; setParameter clamps).
        Out-of-range and negative indexes are ignored. [chain-update thread] */
    virtual void setParameterSteps (int index, int steps);

    /** The current value of a parameter as a step number (ties to even), or 0 for an index out
        of range. [any] */
    virtual std::int32_t getParameterSteps (int index) const;

    /** Attaches a binary object (an impulse response, say) to a parameter, replacing the one
        before. Out-of-range indexes are ignored. [chain-update thread] */
    virtual void setSharedObject (int index, std::shared_ptr<QorNamedMemBlock> object);

    //==============================================================================
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    float getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    float getDecayCoefficient() const noexcept { return decayCoefficient; }

    int getParamCount() const noexcept { return static_cast<int> (paramCount); }
    const ParamDesc* getParamTable() const noexcept { return paramTable; }

    /** The current value of a parameter in its own unit, 0 for an index out of range. [any] */
    float getValue (int index) const noexcept;
    /** The raw 32-bit pattern of a value: for a memory-block parameter, the block's hash. [any] */
    std::int32_t getValueBits (int index) const noexcept;
    /** Stores a raw 32-bit pattern as a value without applying it (memory-block hashes). */
    void setValueBits (int index, std::int32_t bits) noexcept;

    /** The model's working value of a parameter (usually its position 0..1). [any] */
    float getParamState (int index) const noexcept;

    /** True while a value is applied through the step interface or the table defaults. [any] */
    bool isInUpdate() const noexcept { return inUpdate.load (std::memory_order_relaxed); }

    /** The object attached to a parameter, or null. [not audio] */
    std::shared_ptr<QorNamedMemBlock> getSharedObject (int index) const;

    /** The whole memory block (header included) and its size; null and 0 without one. */
    const std::uint8_t* getMemoryBlock() const noexcept { return memoryBlock.get(); }
    std::size_t getMemoryBlockSize() const noexcept { return memoryBlockSize; }
    /** The first byte after the header, or null without a memory block. */
    std::uint8_t* getModelData() const noexcept { return modelData; }

    //==============================================================================
    /** Parallel branches of this model (only the splitter has any). Filled while the graph is
        built, before it is played; fixed while it plays. */
    static constexpr int maxBranches = 4;
    int getNumBranches() const noexcept { return numBranches; }
    void setNumBranches (int count) noexcept { numBranches = juce::jlimit (0, maxBranches, count); }
    juce::Array<std::shared_ptr<QorFilter>>& getBranch (int index) { return branches[(size_t) index]; }
    const juce::Array<std::shared_ptr<QorFilter>>& getBranch (int index) const { return branches[(size_t) index]; }

protected:
    /** Builds the zeroed memory block: header, then the image at modelData. blockBytes counts the
        header; a model without an image passes headerBytes and nullptr. Allocates. */
    void initMemoryBlock (std::size_t blockBytes, const void* image, int imageBytes);

    /** The same with the model's image taken from a built-in resource (a resource that cannot be
        loaded leaves the image area zero). */
    void initMemoryBlock (std::size_t blockBytes, int imageResource);

    /** Installs the static parameter table and applies every default through setParameter.
        Called once, last, from the model's constructor. The table must outlive the model. */
    void setParameterTable (const ParamDesc* table, int count);

    void setParamState (int index, float state) noexcept;

    /** Stores the value of index normalised to 0..1 over its range and returns it (0 for an index
        out of range). */
    float storeNormalised (int index, float value) noexcept;

    /** Stores the value of index limited to its range (NaN takes the bottom), plus offset. */
    void storeLimited (int index, float value, float offset = 0.0f) noexcept;

    /** Stores value as parameter index's value and applies it through setParameter with the
        update flag raised, as the step interface does: for a model whose setting of one parameter
        resets another, so that the other's step read-back follows. Out-of-range indexes are
        ignored. [chain-update thread] */
    void applyDependentValue (int index, float value);

    /** Tear-free access to 32-bit words of the model area, for values written by setParameter
        and read by process. byteOffset counts from modelData and must be a multiple of 4. */
    float readModelFloat (int byteOffset) const noexcept;
    void writeModelFloat (int byteOffset, float value) noexcept;
    std::int32_t readModelInt (int byteOffset) const noexcept;
    void writeModelInt (int byteOffset, std::int32_t value) noexcept;

    /** For process to call first. When a sample of the model's inputs (in[0], and in[1] for a
        stereo model; the key in[2] too when withKey) is a NaN or an infinity, runs process once
        more on copies of the inputs in which each such sample is 0, and returns true: process
        then returns at once. One non-finite sample let into a recursion, a delay line or a
        feedback loop would stay there for good and silence the model; kept out, the model plays
        on. Returns false, the usual case, when every sample is finite (the inputs are then left
        as they are, so the model's own loops see its parameters unchanged), and also without a
        prepared scratch or for a block longer than the prepared size. A mono model's in[1] then
        points at its in[0] copy, the key is null unless withKey. Allocates nothing. [audio] */
    bool processedFiniteCopy (void* context, const float* const* in, float* const* out, int numSamples,
                              bool withKey = false) noexcept
    {
        return holdsNonFinite (in, numSamples, withKey) && processFiniteCopy (context, in, out, numSamples, withKey);
    }

    /** Clamps value to the descriptor's range and returns its position 0..1. */
    static float normalise (const ParamDesc& desc, float value) noexcept;

    int numInputChannels = 1;
    int numOutputChannels = 1;
    float sampleRate = 0.0f;
    int blockSize = 0;
    float decayCoefficient = 0.0f;

private:
    void applyValue (int index, float value);

    /** True when a sample of the inputs processedFiniteCopy checks is a NaN or an infinity (all
        exponent bits set), tested on the bit patterns so that the loop vectorises. [audio] */
    bool holdsNonFinite (const float* const* in, int numSamples, bool withKey) const noexcept
    {
        if (in == nullptr || numSamples <= 0)
            return false;
        auto scan = [numSamples] (const float* x) {
            std::uint32_t carry = 0;  // bit 31 set by an exponent of all ones
            for (int i = 0; x != nullptr && i < numSamples; ++i)
                carry |= (std::bit_cast<std::uint32_t> (x[i]) & 0x7F800000u) + 0x00800000u;
            return (carry & 0x80000000u) != 0;
        };
        return scan (in[0]) || (numInputChannels > 1 && scan (in[1])) || (withKey && scan (in[2]));
    }

    bool processFiniteCopy (void* context, const float* const* in, float* const* out, int numSamples, bool withKey) noexcept;

    std::uint32_t paramCount = 0;
    const ParamDesc* paramTable = nullptr;
    std::unique_ptr<std::atomic<std::uint32_t>[]> values;  // bit patterns of floats
    std::unique_ptr<std::atomic<float>[]> paramState;
    std::atomic<bool> inUpdate { false };

    std::unique_ptr<std::uint8_t[]> memoryBlock;
    std::size_t memoryBlockSize = 0;
    std::uint8_t* modelData = nullptr;

    mutable juce::CriticalSection sharedObjectLock;
    std::map<int, std::shared_ptr<QorNamedMemBlock>> sharedObjects;

    // [audio] processedFiniteCopy's copies (three channels of the prepared block size) and the
    // pointers it hands to process.
    std::unique_ptr<float[]> finiteScratch;
    int finiteScratchSamples = 0;
    std::array<const float*, 3> finitePointers {};

    int numBranches = 0;
    std::array<juce::Array<std::shared_ptr<QorFilter>>, maxBranches> branches;
};
} // namespace qor
