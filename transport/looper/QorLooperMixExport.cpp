/*
 * Mixes the looper's layers offline and writes the result through an audio format writer. Building
 * a render takes a snapshot of each layer's gains and picks its source: a file reader of its own,
 * the held memory, or silence. renderNext then adds up the sources block by block, and writeMix
 * calls it until the mix length is reached. File sources keep their own running position, so
 * blocks must be rendered in order, without gaps. createWriter supplies the writer and tries its
 * settings in memory before it touches the target.
 */
#include "transport/looper/QorLooperMixExport.h"

#include "common/audio/AudioFormats.h"
#include "effects/model/QorTranslation.h"
#include "transport/looper/QorLooper.h"
#include "transport/looper/QorLooperLayer.h"
#include "transport/looper/QorLooperRules.h"

#include <cmath>

namespace qor
{
namespace
{
/** File frames converted per step, as the layer's own reader converts them. */
constexpr int mixConvertChunk = 4096;
} // namespace

//==============================================================================
/** One layer's audio and gains, held for the render. */
struct QorLooperMixRender::LayerSource
{
    // Shared ownership keeps the layer alive for the whole render, even if the looper drops it
    // meanwhile.
    std::shared_ptr<QorLooperLayer> layer;
    std::shared_ptr<void> memoryHold;                 // while it plays from memory
    std::unique_ptr<juce::AudioFormatReader> reader;  // while it plays from its file
    // Taken once when the render is built, so later changes to level, pan, mute or solo do not
    // reach the mix.
    float gainLeft = 0.0f, gainRight = 0.0f;

    // The file at the render's rate, produced in order as the layer's reader does: file frames
    // per output sample, the loop in file frames and in output samples.
    double ratio = 1.0;
    std::int64_t loopLengthInFile = 0, loopLength = 0;
    // The first counts output samples within the loop and the second counts file frames. Both
    // return to 0 together at the loop end.
    std::int64_t producePosition = 0, fileReadPosition = 0;
    // One for each channel, because an interpolator carries the last input samples over from call
    // to call.
    juce::LagrangeInterpolator interpolators[2];
    juce::AudioBuffer<float> fileBlock;

    void prepareFile (double renderRate, double loopSeconds)
    {
        // A 44100 Hz file rendered at 48000 Hz gives 0.91875 file frames for each output sample.
        ratio = reader->sampleRate / renderRate;
        const auto wanted = (std::int64_t) (loopSeconds * reader->sampleRate);
        // A loop length of zero, or one longer than the file, falls back to the whole file.
        loopLengthInFile = wanted > 0 && wanted <= reader->lengthInSamples ? wanted : reader->lengthInSamples;
        // A 2-second loop of 88200 file frames at that ratio becomes 96000 output samples. The
        // minimum of 1 keeps render moving, as a loop of 0 would give it pieces of 0 samples for
        // ever.
        loopLength = juce::jmax<std::int64_t> (1, std::llround ((double) loopLengthInFile / ratio));
        // Room for one full conversion step plus spare input for the interpolator: at 0.91875 that
        // is 3764 + 16 = 3780 frames.
        fileBlock.setSize (2, (int) std::ceil (mixConvertChunk * ratio) + 16);
    }

    void readFileFrames (std::int64_t start, int count)
    {
        // Cleared first, so frames past the end of the file come out silent rather than left over
        // from the last read. A mono file fills both channels.
        fileBlock.clear();
        if (start < reader->lengthInSamples)
            reader->read (&fileBlock, 0, count, start, true, true);
    }

    /** count output samples (at most mixConvertChunk, not across the loop's end) into dest. */
    void produce (float* const* dest, int count)
    {
        // Equal rates divide to exactly 1, so the samples are copied unchanged and the
        // interpolators are not used.
        if (ratio == 1.0)
        {
            readFileFrames (fileReadPosition, count);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::copy (dest[c], fileBlock.getReadPointer (c), count);
            fileReadPosition += count;
        }
        else
        {
            // The 8 extra frames cover the interpolator's varying need for input. For 4096 samples
            // at 0.91875 it asks for 3772 frames, which fit the block of 3780.
            const auto needed = juce::jmin (fileBlock.getNumSamples(), (int) std::ceil (count * ratio) + 8);
            readFileFrames (fileReadPosition, needed);
            int consumed = 0;
            for (int c = 0; c < 2; ++c)
                consumed = interpolators[c].process (ratio, fileBlock.getReadPointer (c), dest[c], count);
            // Moves on only by the frames really used; the spare ones are read again in the next
            // call. Both channels have the same ratio and history, so they use the same number.
            fileReadPosition += consumed;
        }
        producePosition += count;
        // Starting again from file frame 0 stops rounding from building up over many loops. The
        // interpolators are reset so that the loop's tail does not run into its start.
        if (producePosition >= loopLength)
        {
            producePosition = 0;
            fileReadPosition = 0;
            for (auto& interpolator : interpolators)
                interpolator.reset();
        }
    }

    void render (float* const* dest, std::int64_t at, int n)
    {
        if (reader != nullptr)
        {
            for (int done = 0; done < n;)
            {
                // Stops each piece at the loop end, where produce resets. With a loop of 96000, a
                // position of 95900 and 512 samples, the pieces are 100 and 412.
                const auto count = (int) juce::jmin<std::int64_t> (n - done, mixConvertChunk, loopLength - producePosition);
                float* const part[2] { dest[0] + done, dest[1] + done };
                produce (part, count);
                done += count;
            }
        }
        else if (memoryHold != nullptr)
        {
            // Only the memory uses the absolute position, which readMemory wraps round the
            // recording's length. A file source ignores it and continues from where it stopped.
            layer->readMemory (dest, at, n);
        }
        else
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::clear (dest[c], n);
        }
    }
};

//==============================================================================
QorLooperMixRender::QorLooperMixRender (const QorLooper& looper)
{
    const auto loopSeconds = looper.getLoopLengthSeconds();
    for (const auto& layer : looper.getLayers())
    {
        auto source = std::make_unique<LayerSource>();
        source->layer = layer;
        // Held before the file is looked at, so that the memory cannot go in between.
        source->memoryHold = layer->holdMemory();
        if (const auto file = layer->getFile(); file.isNotEmpty())
            source->reader = QorLooperLayer::openLoopFile (file);
        // The hold is dropped once a file is open or when there is nothing to hold. If the file
        // does not open, the hold stays and the memory is rendered instead.
        if (source->reader != nullptr || layer->getRecording().getNumFrames() <= 0)
            source->memoryHold.reset();

        const auto [left, right] = QorLooperRules::balanceGains (layer->getLevelDb(), layer->getPan());
        const auto on = layer->isAudible() ? 1.0f : 0.0f;
        source->gainLeft = left * on;
        source->gainRight = right * on;
        sources.push_back (std::move (source));
    }

    if (looper.getSampleRate() > 0.0)
    {
        // While a device runs, the mix takes the looper's own rate and length, so it matches what
        // is being played.
        sampleRate = looper.getSampleRate();
        length = looper.getLoopLengthSamples();
    }
    else if (! sources.empty())
    {
        // No device: the rate the first layer was recorded at.
        const auto& first = *sources.front();
        sampleRate = first.reader != nullptr ? first.reader->sampleRate : first.layer->getSampleRate();
        // The product is cut to whole samples: 2.5 seconds at 44100 Hz gives 110250. Without a
        // usable rate the mix is empty.
        length = sampleRate > 0.0 ? (std::int64_t) (loopSeconds * sampleRate) : 0;
    }
    length = juce::jmax<std::int64_t> (0, length);
    if (looper.getBlockSize() > 0)
        blockSize = looper.getBlockSize();

    // A second pass is needed because the render rate may come from the first layer's reader,
    // which is known only after all sources have been collected. Without a rate the readers are
    // dropped and those layers are silent.
    for (auto& source : sources)
        if (source->reader != nullptr)
        {
            if (sampleRate > 0.0)
                source->prepareFile (sampleRate, loopSeconds);
            else
                source->reader.reset();
        }
    work.setSize (numChannels, blockSize);
}

QorLooperMixRender::~QorLooperMixRender() = default;

int QorLooperMixRender::getNumFileLayers() const noexcept
{
    int count = 0;
    for (const auto& source : sources)
        count += source->reader != nullptr ? 1 : 0;
    return count;
}

void QorLooperMixRender::renderNext (float* const* dest, int n)
{
    // More than blockSize samples would not fit the work buffer. The rest of dest is then left
    // untouched and the position moves only by the reduced count, so callers should ask for at
    // most one block.
    n = juce::jlimit (0, blockSize, n);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (dest[c], n);

    auto* const* layerAudio = work.getArrayOfWritePointers();
    for (auto& source : sources)
    {
        // A file source moves on only when it is rendered, so it is rendered even at zero gain. A
        // memory source is addressed by position and can be skipped.
        if (source->gainLeft == 0.0f && source->gainRight == 0.0f && source->reader == nullptr)
            continue; // silent, and nothing to keep in step
        source->render (layerAudio, position, n);
        // The layers are simply summed, with no limiting here, so loud layers together can go
        // beyond full scale.
        juce::FloatVectorOperations::addWithMultiply (dest[0], layerAudio[0], source->gainLeft, n);
        juce::FloatVectorOperations::addWithMultiply (dest[1], layerAudio[1], source->gainRight, n);
    }
    position += n;
}

//==============================================================================
juce::AudioFormat* QorLooperMixExport::findFormatFor (const juce::File& file, juce::AudioFormatManager& formats)
{
    // The extension includes its dot and is compared without regard to case, so ".WAV" finds a
    // format that lists ".wav". The first registered match wins.
    const auto extension = file.getFileExtension();
    if (extension.isEmpty())
        return nullptr;
    for (auto* format : formats)
        if (format->getFileExtensions().contains (extension, true))
            return format;
    return nullptr;
}

juce::File QorLooperMixExport::targetFor (const juce::File& chosen, juce::AudioFormatManager& formats)
{
    if (findFormatFor (chosen, formats) != nullptr)
        return chosen;
    auto* fallback = formats.getDefaultFormat();
    const auto extension = fallback != nullptr && ! fallback->getFileExtensions().isEmpty() ? fallback->getFileExtensions()[0]
                                                                                            : juce::String (".wav");
    // The extension is appended, not swapped, so a name with a dot in it stays whole: with ".wav"
    // as the fallback, "Take 1.5" becomes "Take 1.5.wav".
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}

// Returns the writer, or null with a message for the user in error. On success error is left as it
// was.
std::unique_ptr<juce::AudioFormatWriter> QorLooperMixExport::createWriter (const juce::File& target, double sampleRate, int channels,
                                                                           juce::AudioFormatManager& formats, juce::String& error)
{
    const auto cannotCreate = [&target]
    {
        return QorTranslation::translate ("Unable to create the file '_FNAME_'.").replace ("_FNAME_", target.getFullPathName());
    };
    auto* format = findFormatFor (target, formats);
    if (format == nullptr)
        format = formats.getDefaultFormat();
    if (format == nullptr || target.isDirectory())
    {
        error = cannotCreate();
        return nullptr;
    }
    const auto makeWriter = [&] (juce::OutputStream* stream)
    {
        // The lower bound stops a negative channel count from turning into a huge unsigned one; 0
        // is left for the format to refuse.
        return std::unique_ptr<juce::AudioFormatWriter> (format->createWriterFor (
            stream, sampleRate, (unsigned int) juce::jmax (0, channels), bitsPerSample, {}, cmn::recordingQualityOptionFor (*format)));
    };

    // The parameters are tried on memory first, so that a refusal leaves an existing file whole.
    {
        auto probe = std::make_unique<juce::MemoryOutputStream>();
        // A format takes over the stream only when it returns a writer, so the pointer is released
        // only then. On refusal the unique_ptr still deletes the stream.
        if (auto probeWriter = makeWriter (probe.get()); probeWriter != nullptr)
            probe.release(); // the probe writer owns and deletes it
        else
        {
            error = QorTranslation::translate ("Unable to create '_ENC_' encoder: Sample rate - '_SR_', Channels - '_CNL_', Bits - '_BTS_'")
                        .replace ("_ENC_", format->getFormatName())
                        .replace ("_SR_", juce::String (juce::roundToInt (sampleRate)))
                        .replace ("_CNL_", juce::String (channels))
                        .replace ("_BTS_", juce::String (bitsPerSample));
            return nullptr;
        }
    }

    auto stream = std::make_unique<juce::FileOutputStream> (target);
    // A stream over an existing file appends: write over it from its start and drop its tail.
    if (stream->failedToOpen() || ! stream->setPosition (0) || stream->truncate().failed())
    {
        error = cannotCreate();
        return nullptr;
    }
    // Made with the same parameters as the probe; only the stream differs.
    auto writer = makeWriter (stream.get());
    if (writer == nullptr)
    {
        error = cannotCreate();
        return nullptr;
    }
    stream.release(); // the writer owns it now
    return writer;
}

juce::String QorLooperMixExport::writeMix (QorLooperMixRender& render, juce::AudioFormatWriter& writer, const Hooks& hooks)
{
    const auto total = render.getLengthInSamples();
    const auto block = render.getBlockSize();
    // A mono writer receives only the left channel; the render itself stays in stereo.
    const auto channels = juce::jmin ((int) writer.getNumChannels(), QorLooperMixRender::numChannels);
    juce::AudioBuffer<float> buffer (QorLooperMixRender::numChannels, block);

    if (hooks.progress)
        hooks.progress (0.0);
    // Starts where the render stands, so one that has already moved on is continued. A total of
    // 100000 with blocks of 512 gives 195 full blocks and a last one of 160. With a total of 0 the
    // loop is skipped, so the progress division never meets a zero.
    for (std::int64_t p = render.getPosition(); p < total;)
    {
        const auto n = (int) juce::jmin<std::int64_t> (block, total - p);
        render.renderNext (buffer.getArrayOfWritePointers(), n);
        if (! writer.writeFromFloatArrays (buffer.getArrayOfReadPointers(), channels, n))
            return QorTranslation::translate ("Unable to save mix data");
        p += n;
        if (hooks.progress)
            hooks.progress ((double) p / (double) total);
        // Asked after the block has been written, so a stopped mix keeps everything rendered so
        // far.
        if (hooks.shouldStop && hooks.shouldStop())
            break;
        if (hooks.betweenBlocks)
            hooks.betweenBlocks();
    }
    // An empty string means no error, and a stop through the hook returns it too. The caller still
    // owns the writer, and deleting it completes the audio file.
    return {};
}
} // namespace qor
