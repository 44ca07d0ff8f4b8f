#pragma once

namespace cmn
{
/** Which thread reads a stage of the backing-track chain. The audio thread must never wait or
    decode, so a stage read by it plays silence where it lacks audio and leaves the work to the
    data thread; any other reader (the time stretcher on the data thread, a seek on the message
    thread) may do that work itself. */
enum class AudioDataConsumer
{
    AudioThread,
    DataThread
};
} // namespace cmn
