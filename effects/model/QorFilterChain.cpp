/*
 * Runs a row of nodes in series. They hand the signal on through the output buffers, so the chain
 * needs no buffer of its own, and their latencies add up because each works on the result of the
 * one before. Branch nodes live inside the models and are reached here only when the flattened
 * list is built.
 */
#include "effects/model/QorFilterChain.h"

#include <cstring>

namespace qor
{
namespace
{
void appendBranchNodes (const QorFilter& node, juce::Array<QorFilter*>& result)
{
    const auto& model = node.getModel();
    if (model == nullptr)
        return;

    for (int b = 0; b < model->getNumBranches(); ++b)
        for (const auto& branchNode : model->getBranch (b))
            if (branchNode != nullptr)
            {
                result.add (branchNode.get());
                appendBranchNodes (*branchNode, result);
            }
}
} // namespace

void QorFilterChain::process (void* context, const float* inL, const float* inR, const float* key,
                              float* outL, float* outR, int n) noexcept
{
    if (filters.isEmpty())
    {
        // memmove allows the ranges to overlap, and the n > 0 test keeps a negative count from
        // turning into a huge size.
        if (n > 0 && inL != outL)
            std::memmove (outL, inL, sizeof (float) * static_cast<size_t> (n));
        if (n > 0 && inR != outR)
            std::memmove (outR, inR, sizeof (float) * static_cast<size_t> (n));
        return;
    }

    bool first = true;
    for (const auto& node : filters)
    {
        if (first)
            node->process (context, inL, inR, key, outL, outR, n);
        else
            node->process (context, outL, outR, key, outL, outR, n);
        first = false;
    }
}

void QorFilterChain::prepare (int blockSize, double sampleRate)
{
    for (const auto& node : filters)
        if (node != nullptr)
            node->prepare (blockSize, sampleRate);
}

int QorFilterChain::getLatencySamples() const noexcept
{
    int total = 0;
    for (const auto& node : filters)
        if (node != nullptr)
            total += node->getLatencySamples();
    return total;
}

// With nodes A, S and D, where S has one node in each of its branches, B and C, the result is A,
// S, B, C, D. The pointers are borrowed and stay valid only while the nodes live.
juce::Array<QorFilter*> QorFilterChain::getAllFilters() const
{
    juce::Array<QorFilter*> result;
    result.ensureStorageAllocated (filters.size() * 2);
    for (const auto& node : filters)
    {
        if (node == nullptr)
            continue;
        result.add (node.get());
        appendBranchNodes (*node, result);
    }
    return result;
}
} // namespace qor
