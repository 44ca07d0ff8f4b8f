#pragma once

#include "effects/model/QorFilter.h"

#include <memory>

namespace qor
{
/** The top-level nodes of a preset's chain, run in series. A splitter's branches hang inside its
    model, so releasing the chain releases the whole graph. */
class QorFilterChain
{
public:
    QorFilterChain() = default;
    virtual ~QorFilterChain() = default;

    /** [audio] Node 0 reads the inputs, every further node works on the outputs in place; with no
        nodes the input is copied. Outputs may be the inputs. */
    void process (void* context, const float* inLeft, const float* inRight, const float* key,
                  float* outLeft, float* outRight, int numSamples) noexcept;

    /** Prepares every top-level node (and through splitters their branches). */
    void prepare (int blockSize, double sampleRate);

    /** The delay of the chain's output behind its input after prepare: the sum of its nodes'
        latencies (a splitter reports its longest branch). A dry signal mixed with the chain's
        output must be delayed by this much. [any] */
    int getLatencySamples() const noexcept;

    /** The whole graph flattened, depth first: each node, then the nodes of its branches in
        branch order, each followed by its own branch nodes. The order in which the device walks
        its effect records. [not audio] */
    juce::Array<QorFilter*> getAllFilters() const;

    juce::Array<std::shared_ptr<QorFilter>> filters;
};
} // namespace qor
