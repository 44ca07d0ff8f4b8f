// The rhythm player's built-in content: the drum kit and metronome samples and the groove files,
// read from the built pack as the application reads them.
#include "common/audio/AudioFormats.h"
#include "common/core/ResourceStore.h"
#include "resources/generator/RhythmGrooves.h"
#include "resources/generator/RhythmKit.h"
#include "transport/QorRhythmPatterns.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace qor::resgen::rhythm;

namespace
{
// A decoded sample. An empty samples vector means that loading or decoding failed, which the tests
// check before they measure anything.
struct RhythmSample
{
    std::vector<float> samples;
    int channels = 0;
    double rate = 0.0;
};

// Through the application's formats, in their registered order, as the channels load samples.
RhythmSample decodeRhythmSample (int resource)
{
    juce::MemoryBlock bytes;
    if (! cmn::loadResource (resource, bytes))
        return {};
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    // The stream reads from bytes without copying, so bytes is declared first and outlives the
    // reader.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    RhythmSample d;
    d.channels = (int) reader->numChannels;
    d.rate = reader->sampleRate;
    // Keeps the first channel only. The channel count is stored beside it so that a test can still
    // notice a file that is not mono.
    d.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return d;
}

double samplePeakDb (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));
    // Full scale is 0 dB and a peak of 0.1 is -20 dB. Pure silence gives minus infinity, which
    // fails a lower limit.
    return 20.0 * std::log10 (peak);
}

double sampleRmsDb (const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += (double) v * v;
    // Ten times the logarithm of the mean square equals twenty times that of its root. A constant
    // 0.1 has a mean square of 0.01, so -20 dB. The vector must not be empty, or this divides zero
    // by zero.
    return 10.0 * std::log10 (sum / (double) x.size());
}

// The share of a sample's energy (its first 4096 frames) in a band of frequencies.
double bandEnergyShare (const std::vector<float>& x, double lowHz, double highHz)
{
    constexpr int n = 4096;
    std::vector<double> frame (n, 0.0);
    // A Hann window, 0 at the first frame and 1 at frame 2048, keeps the cut edges from smearing
    // energy into other bands. A sample shorter than 4096 frames is padded with the zeros already
    // in frame.
    for (int i = 0; i < n && i < (int) x.size(); ++i)
        frame[(size_t) i] = x[(size_t) i] * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / n));
    double inBand = 0.0, total = 0.0;
    // A plain Fourier sum, one frequency at a time. Bins lie 44100 / 4096 = 10.77 Hz apart, so the
    // band from 0 to 150 Hz takes bins 1 to 13. Bin 0 is left out, so a constant offset does not
    // count as low-frequency energy.
    for (int k = 1; k < n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        const double w = juce::MathConstants<double>::twoPi * k / n;
        for (int i = 0; i < n; ++i)
        {
            re += frame[(size_t) i] * std::cos (w * i);
            im -= frame[(size_t) i] * std::sin (w * i);
        }
        const double power = re * re + im * im;
        const double hz = k * 44100.0 / n;
        total += power;
        // The upper limit is excluded, so a bin on the border of two adjoining bands counts in one
        // of them only.
        if (hz >= lowHz && hz < highHz)
            inBand += power;
    }
    return inBand / total;
}

int kitResourceOf (int note)
{
    for (const auto& p : kitPieces())
        if (p.note == note)
            return p.resource;
    // No kit piece has this note. 0 lies below the first resource number, 1.
    return 0;
}
} // namespace

TEST (RhythmResources, KitAndClicksFillTheirResourceRangesOnce)
{
    // Sets drop duplicates, so a set as large as the list proves that no number occurs twice.
    std::set<int> resources, notes;
    for (const auto& p : kitPieces())
    {
        resources.insert (p.resource);
        notes.insert (p.note);
    }
    ASSERT_EQ (kitPieces().size(), 40u);
    EXPECT_EQ (notes.size(), 40u);
    EXPECT_EQ (resources.size(), 40u);
    // With 40 distinct numbers, a lowest of 183 and a highest of 222 mean that the range is filled
    // without a gap.
    EXPECT_EQ (*resources.begin(), 183);
    EXPECT_EQ (*resources.rbegin(), 222);

    std::set<int> clickResources, clickNotes;
    for (const auto& c : clicks())
    {
        clickResources.insert (c.resource);
        clickNotes.insert (c.note);
        // Sound k: normal note 30 + 2k, accent one above; normal resources from 1551, accents from 1557.
        EXPECT_EQ (c.note, 30 + 2 * c.sound + (c.accent ? 1 : 0));
        // Sound 1 has its normal click on note 32 in resource 1551 and its accent on note 33 in
        // resource 1557. The distance of 6 between the two resources is what the loudness
        // comparison in the next test uses.
        EXPECT_EQ (c.resource, (c.accent ? 1556 : 1550) + c.sound);
    }
    EXPECT_EQ (clickResources.size(), 12u);
    EXPECT_EQ (clickNotes.size(), 12u);
}

TEST (RhythmResources, SamplesAreDistinctMonoFlacWithinTheirLengthAndLevel)
{
    struct Sample
    {
        int resource;
        double maxSeconds;
    };
    std::vector<Sample> all;
    // The permitted length depends on how each piece decays, while every click shares one limit.
    for (const auto& p : kitPieces())
        all.push_back ({ p.resource, maximumSeconds (p.decay) });
    for (const auto& c : clicks())
        all.push_back ({ c.resource, maximumSeconds (Decay::Click) });
    ASSERT_EQ (all.size(), 52u);

    // Keeps what has been decoded so far, both to compare each new sample with the earlier ones
    // and for the accent comparison below.
    std::map<int, RhythmSample> decoded;
    for (const auto& s : all)
    {
        const auto d = decodeRhythmSample (s.resource);
        ASSERT_FALSE (d.samples.empty()) << s.resource;
        EXPECT_EQ (d.channels, 1) << s.resource;
        EXPECT_EQ (d.rate, 44100.0) << s.resource;
        EXPECT_LE ((double) d.samples.size() / 44100.0, s.maxSeconds) << s.resource;
        EXPECT_GT ((double) d.samples.size() / 44100.0, 0.1) << s.resource; // rings past the 0.1 s attack
        // Together with the next line this holds the peak between 0.1 and about 0.316 of full
        // scale.
        EXPECT_GE (samplePeakDb (d.samples), -20.0) << s.resource;
        EXPECT_LE (samplePeakDb (d.samples), -10.0) << s.resource;
        EXPECT_EQ (d.samples.back(), 0.0f) << s.resource; // ends in silence, no click at the cut
        for (const auto& [other, o] : decoded)
            EXPECT_NE (d.samples, o.samples) << s.resource << " sounds as " << other;
        // Stored only after the comparison, so a sample is not compared with itself. Every pair
        // among the 52 is still checked once.
        decoded[s.resource] = d;
    }

    for (const auto& c : clicks())
    {
        if (! c.accent)
            continue;
        // The map's brackets would add an empty sample for an unknown number, so this relies on
        // the resource layout tested above. References into a std::map stay valid even when
        // another lookup inserts.
        const auto& accent = decoded[c.resource];
        const auto& normal = decoded[c.resource - 6];
        // A difference in decibels is a ratio: 2 dB more means a peak about 1.26 times as high.
        EXPECT_GE (samplePeakDb (accent.samples) - samplePeakDb (normal.samples), 2.0) << c.sound;
        EXPECT_GE (sampleRmsDb (accent.samples) - sampleRmsDb (normal.samples), 2.0) << c.sound;
    }
}

TEST (RhythmResources, KickSnareAndHatSitInTheirBands)
{
    struct Case
    {
        int note;
        double lowHz, highHz;
    };
    // The three bands adjoin at 150 and 5000 Hz, so a share above one half means that the drum has
    // more energy in its own band than in the other two together.
    for (const auto c : { Case { 36, 0.0, 150.0 }, Case { 38, 150.0, 5000.0 }, Case { 42, 5000.0, 22050.0 } })
    {
        const auto d = decodeRhythmSample (kitResourceOf (c.note));
        ASSERT_FALSE (d.samples.empty()) << c.note;
        EXPECT_GT (bandEnergyShare (d.samples, c.lowHz, c.highHz), 0.5) << "note " << c.note;
    }
}

TEST (RhythmResources, EveryGrooveIsOneWholeLoopOfKitNotesFromTickZero)
{
    // Loop ends in ticks for a few pattern ids, written out so that the formula for expectedEnd is
    // itself checked against fixed numbers.
    const std::map<int, int> knownEnds { { 1201, 15360 }, { 1001, 46080 }, { 1109, 53760 }, { 1311, 23040 }, { 1110, 46080 } };
    std::set<int> resources;
    std::vector<std::vector<std::tuple<double, int, int>>> grooveNotes; // tick, note, velocity
    int grooves = 0;
    for (const auto& type : qor::QorRhythmPatterns::getInstance().getTypes())
    {
        for (const auto& category : type->categories)
        {
            for (const auto& p : category->patterns)
            {
                if (type->id != qor::QorRhythmPattern::drumsType)
                    continue;
                ++grooves;
                SCOPED_TRACE (p->id);
                resources.insert (p->midiResource);
                juce::MemoryBlock bytes;
                ASSERT_TRUE (cmn::loadResource (p->midiResource, bytes));

                juce::MidiFile file;
                juce::MemoryInputStream in (bytes, false);
                // The false stops JUCE from adding note-offs of its own, so the track holds just
                // the events in the file.
                ASSERT_TRUE (file.readFrom (in, false));
                EXPECT_EQ (file.getTimeFormat(), 960);
                ASSERT_EQ (file.getNumTracks(), 1);

                // At 960 ticks a quarter note, a whole note has 3840. Four bars of 4/4 give 4 * 4
                // * 3840 / 4 = 15360. Multiplying before dividing keeps the integer result exact.
                const int expectedEnd = p->bars * p->numerator * 3840 / p->denominator;
                if (knownEnds.count (p->id) > 0)
                {
                    EXPECT_EQ (expectedEnd, knownEnds.at (p->id));
                }

                const auto& track = *file.getTrack (0);
                std::vector<std::tuple<double, int, int>> notes;
                // -1 marks "not seen yet", so a track without notes or without an end event fails
                // the checks after the loop.
                double firstNote = -1.0, end = -1.0;
                // The starting values lie so that the first note replaces both. With no notes the
                // spread is 0 - 1000 and the check for at least 40 fails.
                int lowest = 1000, highest = 0;
                bool openHat = false, choke = false, named = false;
                for (const auto* e : track)
                {
                    const auto& m = e->message;
                    if (m.isTrackNameEvent())
                        named = true;
                    if (m.isEndOfTrackMetaEvent())
                        end = m.getTimeStamp();
                    // JUCE does not count a note-on of velocity 0 here, since MIDI uses it as a
                    // note-off, so it does not lower the minimum velocity.
                    if (! m.isNoteOn())
                        continue;
                    if (firstNote < 0.0)
                        firstNote = m.getTimeStamp();
                    EXPECT_EQ (m.getChannel(), 1);
                    const int note = m.getNoteNumber();
                    notes.emplace_back (m.getTimeStamp(), note, (int) m.getVelocity());
                    EXPECT_TRUE (isKitNote (note) || note == 63 || (note >= 30 && note <= 33)) << note;
                    lowest = std::min (lowest, (int) m.getVelocity());
                    highest = std::max (highest, (int) m.getVelocity());
                    openHat = openHat || (note >= 60 && note <= 62);
                    choke = choke || note == 63;
                    // Strictly before the end: a note on that tick would already belong to the
                    // next pass of the loop.
                    EXPECT_LT (m.getTimeStamp(), expectedEnd);
                }
                EXPECT_TRUE (named);
                EXPECT_EQ (firstNote, 0.0);
                EXPECT_EQ (end, (double) expectedEnd);
                EXPECT_GE (lowest, 40);
                EXPECT_LE (highest, 120);
                EXPECT_GE (highest - lowest, 40);
                // Notes 60 to 62 are the open hats and 63 the choke. The equality fails in both
                // directions: open hats without a choke, and a choke without open hats.
                EXPECT_EQ (openHat, choke) << "open hats are choked";
                // Every fourth bar ends in a fill of toms (or timbales).
                const int barTicks = p->numerator * 3840 / p->denominator;
                // Bars count from 0 here, so 3, 7 and 11 are the fourth, eighth and twelfth. A
                // pattern of fewer than four bars has no fill to check.
                for (int bar = 3; bar < p->bars; bar += 4)
                {
                    // The fill is looked for in the last quarter of the bar. In 4/4, bar 3 starts
                    // at 11520, so one tom hit from tick 14400 up to but not including 15360 is
                    // enough.
                    const auto fillStart = (double) (bar * barTicks + barTicks * 3 / 4);
                    const auto fillEnd = (double) ((bar + 1) * barTicks);
                    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [&] (const auto& n) {
                        const auto [tick, note, velocity] = n;
                        const bool tom = note == 41 || note == 43 || note == 47 || note == 48 || note == 50 || note == 65 || note == 66;
                        return tom && tick >= fillStart && tick < fillEnd;
                    })) << "bar " << bar + 1;
                }
                // No two grooves play the same notes, not even two of one style, tempo and metre.
                for (const auto& other : grooveNotes)
                    EXPECT_NE (other, notes);
                // Moves the notes away, so this has to stay their last use in the loop body.
                grooveNotes.push_back (std::move (notes));
            }
        }
    }
    EXPECT_EQ (grooves, 99);
    EXPECT_EQ (resources.size(), 99u);
}

TEST (RhythmResources, NumbersWithoutAGrooveKeepTheirEmptyPlaceholder)
{
    // juce::Range leaves out its end, so the numbers are 265 to 277 and 335 to 339.
    for (const auto range : { juce::Range<int> (265, 278), juce::Range<int> (335, 340) })
    {
        for (int n = range.getStart(); n < range.getEnd(); ++n)
        {
            juce::MemoryBlock bytes;
            // A placeholder still has to load and parse as a MIDI file with one track. It differs
            // from a groove only in having no note-on.
            ASSERT_TRUE (cmn::loadResource (n, bytes)) << n;
            juce::MidiFile file;
            juce::MemoryInputStream in (bytes, false);
            ASSERT_TRUE (file.readFrom (in)) << n;
            ASSERT_EQ (file.getNumTracks(), 1) << n;
            for (const auto* e : *file.getTrack (0))
                EXPECT_FALSE (e->message.isNoteOn()) << n;
        }
    }
}

TEST (RhythmResources, BadGroovesStopTheBuildNamingTheResource)
{
    struct Case
    {
        const char* what;
        std::vector<GrooveHit> hits;
    };
    // Hits are tick, note and velocity, and each case breaks one rule. Tick 15360 is exactly the
    // end of four bars of 4/4, so it is the first tick that must be refused.
    const std::vector<Case> cases {
        { "a note outside the kit", { { 0, 36, 100 }, { 240, 64, 100 } } },
        { "a velocity of 0", { { 0, 36, 100 }, { 240, 42, 0 } } },
        { "a note past the end of the pattern", { { 0, 36, 100 }, { 15360, 42, 90 } } },
        { "no note at tick 0", { { 240, 36, 100 } } },
    };
    for (const auto& c : cases)
    {
        try
        {
            writeGroove (4242, "bad", 120, 4, 4, 4, c.hits);
            // Reached only when writeGroove returns normally, which means that the bad groove was
            // accepted.
            ADD_FAILURE() << c.what << " was written";
        }
        catch (const std::exception& e)
        {
            // The message has to contain the number, so that a stopped build shows which resource
            // to look at.
            EXPECT_TRUE (juce::String (e.what()).contains ("4242")) << c.what << ": " << e.what();
        }
    }
    // A metre no MIDI file can state.
    EXPECT_THROW (writeGroove (4242, "bad", 120, 4, 3, 4, { { 0, 36, 100 } }), std::exception);
    // The groove generator refuses numbers that hold no groove, naming them.
    try
    {
        // 270 lies inside the placeholder range 265 to 277 tested above.
        grooveHits (270);
        ADD_FAILURE() << "resource 270 got a groove";
    }
    catch (const std::exception& e)
    {
        EXPECT_TRUE (juce::String (e.what()).contains ("270")) << e.what();
    }
}
