#pragma once

#include <memory>
#include <utility>

namespace qor
{
class MidiSequencer;

/** Keeps a sequencer alive while a sequence is loaded into it. */
class MidiSequenceHandler
{
public:
    explicit MidiSequenceHandler (std::shared_ptr<MidiSequencer> s) : sequencer (std::move (s)) {}
    virtual ~MidiSequenceHandler() = default;

    MidiSequencer* getSequencer() const noexcept { return sequencer.get(); }

private:
    std::shared_ptr<MidiSequencer> sequencer;
};
} // namespace qor
