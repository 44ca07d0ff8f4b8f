/*
 * Exercises a MultiBandEQ from three sides: its band layouts and gain limits, the audio that
 * process changes in place, and the stored form written to and read from XML. Layout changes reach
 * listeners within the call itself, while band gain edits are reported later through the message
 * loop, so tests of those edits have to pump messages. Setting a sample rate is what prepares the
 * equaliser; before that it works with 44100 Hz and changes the output gain without a ramp.
 */
#include "common/dsp/MultiBandEQ.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Counts the two callbacks separately and remembers the sender. The bands count is up to date as
// soon as the changing call returns; the params count moves only while messages are pumped.
struct CountingListener : cmn::MultiBandEQ::Listener
{
    void eqBandsChanged (cmn::MultiBandEQ* eq) override { ++bandsChanged; last = eq; }
    void eqParamsChanged (cmn::MultiBandEQ* eq) override { ++paramsChanged; last = eq; }

    int bandsChanged = 0;
    int paramsChanged = 0;
    cmn::MultiBandEQ* last = nullptr;
};

// Collects the band frequencies in band order, so a single comparison covers the number of bands,
// their order and their values.
std::vector<double> centres (const cmn::MultiBandEQ& eq)
{
    std::vector<double> result;

    for (int i = 0; i < eq.getNumBands(); ++i)
        result.push_back (eq.getBand (i)->getFrequency());

    return result;
}

// The centres are compared exactly. A centre is the middle of its band's range: 945 lies halfway
// between 640 and 1250, and 120 halfway between 80 and 160.
const std::vector<double> octaveCentres { 30, 60, 120, 240, 480, 945, 1875, 3750, 7500, 15000 };
const std::vector<double> sixBandCentres { 40, 150, 1200, 3000, 5000, 12000 };

// A new juce::AudioBuffer does not clear its samples, so every channel has to be filled before
// use.
juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);

    return buffer;
}

TEST (MultiBandEQ, TenBandsGiveTheOctaveLayout)
{
    cmn::MultiBandEQ eq (10);
    EXPECT_EQ (centres (eq), octaveCentres);
    EXPECT_EQ (eq.getLowestFrequency(), 20.0f);
    EXPECT_EQ (eq.getHighestFrequency(), 20000.0f);

    for (int i = 0; i < eq.getNumBands(); ++i)
    {
        const auto* band = eq.getBand (i);
        EXPECT_EQ (band->getType(), 8);
        // Layout bands hold the double 0.7071 exactly, unlike bands from addBand, whose Q is a
        // float widened to double.
        EXPECT_EQ (band->getQ(), 0.7071);
        EXPECT_EQ (band->getGain(), 1.0);
        EXPECT_EQ (band->getSampleRate(), 44100.0);
    }

    EXPECT_EQ (eq.getBand (5)->getRangeLow(), 640.0);
    EXPECT_EQ (eq.getBand (5)->getRangeHigh(), 1250.0);
}

TEST (MultiBandEQ, OtherCountsGiveTheSixBandLayout)
{
    // A count the constructor has no layout for, such as 7 or 1, falls back to six bands.
    for (int count : { 6, 7, 1 })
    {
        cmn::MultiBandEQ eq (count);
        EXPECT_EQ (centres (eq), sixBandCentres) << count;
        EXPECT_EQ (eq.getLowestFrequency(), 20.0f);
        EXPECT_EQ (eq.getHighestFrequency(), 17840.0f);
    }

    cmn::MultiBandEQ eq (10);
    // The first argument picks the layout and wins over the count: layout 2 gives six bands
    // although ten are asked for.
    eq.setNumBands (2, 10, false);
    EXPECT_EQ (centres (eq), sixBandCentres);

    eq.setNumBands (1, 10, false);
    eq.setNumBands (1, 0, false); // keeps the present count
    EXPECT_EQ (centres (eq), octaveCentres);
}

TEST (MultiBandEQ, AddedBandsWidenTheRangeOnlyWhenOutside)
{
    // Zero is the one count here that gives an empty equaliser, which lets addBand be tested
    // without layout bands in the way.
    cmn::MultiBandEQ eq (0);
    EXPECT_EQ (eq.getNumBands(), 0);
    eq.addBand (6, 250.0f);
    eq.addBand (7, 1200.0f);

    ASSERT_EQ (eq.getNumBands(), 2);
    EXPECT_EQ (eq.getBand (0)->getType(), 6);
    // 0.71f widened to double is not the double 0.71, so the expected value takes the same path
    // through float.
    EXPECT_EQ (eq.getBand (0)->getQ(), static_cast<double> (0.71f));
    EXPECT_EQ (eq.getBand (1)->getGain(), 1.0);
    // Bands at 250 and 1200 Hz lie inside the 20 to 20000 Hz range and must not narrow it.
    EXPECT_EQ (eq.getLowestFrequency(), 20.0f);
    EXPECT_EQ (eq.getHighestFrequency(), 20000.0f);

    eq.addBand (8, 10.0f);
    eq.addBand (8, 21000.0f);
    EXPECT_EQ (eq.getLowestFrequency(), 10.0f);
    EXPECT_EQ (eq.getHighestFrequency(), 21000.0f);
}

TEST (MultiBandEQ, OutputGainIsLimitedAndMinusHundredIsSilence)
{
    cmn::MultiBandEQ eq (10);
    // 50 dB would be a gain of about 316; the limit of 100 corresponds to 40 dB.
    eq.setOutputGainDb (50.0f);
    EXPECT_EQ (eq.getOutputGain(), 100.0f);

    // By the usual formula -100 dB would be 0.00001. The lowest setting has to be exactly zero
    // instead, so the output is truly silent.
    eq.setOutputGainDb (-100.0f);
    EXPECT_EQ (eq.getOutputGain(), 0.0f);

    juce::XmlElement parent ("root");
    eq.writeToXml (parent);
    // The decibel value is what gets stored. Working it out again from a gain of zero would give
    // minus infinity.
    EXPECT_EQ (parent.getChildByName ("eq_fx")->getStringAttribute ("gain"), "-100.00");
}

TEST (MultiBandEQ, PreparedGainChangeRampsOverFiftyMilliseconds)
{
    cmn::MultiBandEQ eq (10);
    eq.setSampleRate (48000.0);
    // 50 ms at 48000 Hz are 2400 samples.
    EXPECT_EQ (eq.getOutputGainRamp (0).getRampLength(), 2400);

    // About 0.501. The checks below compare floats exactly, so the expression has to round as the
    // class does.
    const float target = std::pow (10.0f, -6.0f * 0.05f);
    eq.setOutputGainDb (-6.0f);
    // getOutputGain reports the target at once, although the audio still has the whole ramp ahead
    // of it.
    EXPECT_EQ (eq.getOutputGain(), target);

    // Flat bands pass the signal exactly, so a buffer of ones shows the gain itself.
    auto buffer = constantBuffer (2, 3000, 1.0f);
    eq.process (buffer);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The ramp moves from its very first sample, so the old gain of 1 no longer appears in the
        // output.
        EXPECT_GT (buffer.getSample (ch, 0), target);
        EXPECT_LT (buffer.getSample (ch, 0), 1.0f);
        // Index 2399 is the 2400th sample and the first to reach the target. One sample earlier
        // the gain is still on its way, which pins the ramp length exactly.
        EXPECT_NE (buffer.getSample (ch, 2398), target);
        EXPECT_EQ (buffer.getSample (ch, 2399), target);
        EXPECT_EQ (buffer.getSample (ch, 2999), target);
    }
}

TEST (MultiBandEQ, UnpreparedOrInactiveGainJumps)
{
    cmn::MultiBandEQ unprepared (10);
    // Without a sample rate there is no ramp, so even the first sample must carry the new gain.
    unprepared.setOutputGainDb (-6.0f);
    auto buffer = constantBuffer (1, 8, 1.0f);
    unprepared.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), std::pow (10.0f, -0.3f));

    cmn::MultiBandEQ inactive (10);
    inactive.setSampleRate (44100.0);
    // Preparation alone would allow a ramp; being inactive has to suppress it, so the gain stands
    // at its target at once.
    inactive.setActive (false);
    inactive.setOutputGainDb (6.0f);
    EXPECT_FALSE (inactive.getOutputGainRamp (0).isRamping());
    EXPECT_EQ (inactive.getOutputGainRamp (0).getCurrent(), std::pow (10.0f, 0.3f));
}

TEST (MultiBandEQ, InactiveLeavesTheBufferUntouched)
{
    cmn::MultiBandEQ eq (10);
    eq.setSampleRate (44100.0);
    eq.setBandGainDb (3, 12.0);
    eq.setOutputGainDb (-20.0f);
    // Switched off last, with a band boost set and a gain ramp just begun, so both would show in
    // the buffer if inactive processing still applied them.
    eq.setActive (false);

    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> copy (buffer);
    eq.process (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), copy.getSample (ch, i));
}

TEST (MultiBandEQ, OnlyTheFirstTwoChannelsAreEqualised)
{
    cmn::MultiBandEQ eq (10);
    eq.setSampleRate (44100.0);
    eq.setBandGainDb (4, 9.0);

    // All three channels carry the same sine. Equal results in the first two then show that each
    // has its own filter state, and the third must come back unchanged.
    juce::AudioBuffer<float> buffer (3, 512);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, std::sin (0.07f * static_cast<float> (i)));

    juce::AudioBuffer<float> copy (buffer);
    qor::test::AllocationCounter counter;
    eq.process (buffer);
    EXPECT_EQ (counter.count(), 0);

    bool changed = false;
    for (int i = 0; i < 512; ++i)
    {
        // One differing sample is enough. Without this check an equaliser that did nothing would
        // pass the comparisons around it.
        changed = changed || buffer.getSample (0, i) != copy.getSample (0, i);
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
        ASSERT_EQ (buffer.getSample (2, i), copy.getSample (2, i));
    }
    EXPECT_TRUE (changed);

    // A second equaliser is needed because the first already holds filter state from its block.
    // Fed the untouched copy, it must match the left channel sample for sample.
    cmn::MultiBandEQ mono (10);
    mono.setSampleRate (44100.0);
    mono.setBandGainDb (4, 9.0);
    juce::AudioBuffer<float> one (1, 512);
    one.copyFrom (0, 0, copy, 0, 0, 512);
    mono.process (one);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (one.getSample (0, i), buffer.getSample (0, i));
}

TEST (MultiBandEQ, SilenceStaysSilentAndFullScaleFinite)
{
    cmn::MultiBandEQ eq (10);
    eq.setSampleRate (44100.0);
    // Neighbouring bands pull in opposite directions at +24 and -24 dB, the limits that stored
    // gains are held to.
    for (int b = 0; b < 10; ++b)
        eq.setBandGainDb (b, b % 2 == 0 ? 24.0 : -24.0);

    auto silence = constantBuffer (2, 512, 0.0f);
    eq.process (silence);
    EXPECT_EQ (silence.getMagnitude (0, 512), 0.0f);

    juce::AudioBuffer<float> loud (2, 512);
    // The sign flips at every sample, the highest frequency the rate can carry. Shifting by the
    // round number repeats one sign at each block border: sample 511 of round 0 and sample 0 of
    // round 1 are both -1. Filter state carries through all 10240 samples.
    for (int round = 0; round < 20; ++round)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                loud.setSample (ch, i, (i + round) % 2 == 0 ? 1.0f : -1.0f);

        eq.process (loud);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (loud.getSample (ch, i)));
    }
}

TEST (MultiBandEQ, BandResponseFunctions)
{
    cmn::MultiBandEQ eq (10);

    for (double hz : { 25.0, 1000.0, 12345.0 })
    {
        // A gain of 1 has to make the band transparent at any frequency, not just at its centre.
        EXPECT_NEAR (eq.getBand (2)->getMagnitude (hz), 1.0, 1.0e-9) << hz;
        EXPECT_EQ (eq.getBandPhase (2, hz), 0.0) << hz;
    }

    eq.setBandGainDb (6, 6.0);
    // At its centre a band reaches its full set gain: 6 dB is a factor of about 1.995.
    EXPECT_NEAR (eq.getBand (6)->getMagnitude (1875.0), std::pow (10.0, 6.0 / 20.0), 1.0e-4);

    // A low-pass band at its corner lags by a quarter turn.
    eq.getBand (7)->setType (1);
    eq.getBand (7)->updateCoefficients();
    const double phase = eq.getBandPhase (7, 3750.0);
    // A lag of a quarter turn is -pi/2. The phase is wrapped into 0 up to, but not including, 2
    // pi, so it is reported as 3 pi/2.
    EXPECT_NEAR (phase, 1.5 * juce::MathConstants<double>::pi, 1.0e-3);
    EXPECT_GE (phase, 0.0);
    EXPECT_LT (phase, 2.0 * juce::MathConstants<double>::pi);
}

TEST (MultiBandEQ, SampleRateChangeRedesignsTheBands)
{
    cmn::MultiBandEQ eq (6);
    // The gain is set before the rate is known and must survive the redesign that setSampleRate
    // triggers.
    eq.setBandGainDb (2, 6.0);
    EXPECT_FALSE (eq.isPrepared());
    eq.setSampleRate (96000.0);

    EXPECT_TRUE (eq.isPrepared());
    EXPECT_EQ (eq.getBand (2)->getSampleRate(), 96000.0);
    // Coefficients kept from 44100 Hz would put the peak near 1200 * 96000 / 44100 = 2612 Hz, so
    // the full 6 dB at 1200 Hz proves the redesign.
    EXPECT_NEAR (eq.getBand (2)->getMagnitude (1200.0), std::pow (10.0, 6.0 / 20.0), 1.0e-4);
}

TEST (MultiBandEQ, LayoutChangesTellTheListenersWhenAsked)
{
    cmn::MultiBandEQ eq (10);
    CountingListener listener;
    eq.addListener (&listener);
    // Adding the same listener twice must register it once; otherwise the count below would be 2,
    // and one removal would not silence it.
    eq.addListener (&listener);

    eq.setNumBands (1, 6, false);
    EXPECT_EQ (listener.bandsChanged, 0);
    eq.setNumBands (1, 0, true);
    EXPECT_EQ (listener.bandsChanged, 1);
    EXPECT_EQ (listener.last, &eq);

    eq.removeListener (&listener);
    eq.setNumBands (1, 10, true);
    EXPECT_EQ (listener.bandsChanged, 1);
}

TEST (MultiBandEQ, SettingTheSameBandGainTwiceChangesNothing)
{
    cmn::MultiBandEQ eq (10);
    CountingListener listener;
    eq.addListener (&listener);

    eq.setBandGainDb (1, 3.0);
    EXPECT_TRUE (eq.isParamsChangePending());
    // The notification comes from the message loop, so the test waits for it instead of expecting
    // it right after the edit.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.paramsChanged == 1; }));
    EXPECT_FALSE (eq.isParamsChangePending());

    const auto coefficients = eq.getBand (1)->getCoefficients();
    eq.getBand (1)->setFrequency (70.0); // would show in the coefficients after a redesign
    // The same gain again must return early, with neither a redesign nor a new notification. The
    // band frequency was moved from 60 to 70 Hz just before, so a redesign could not go unseen.
    eq.setBandGainDb (1, 3.0);
    EXPECT_FALSE (eq.isParamsChangePending());

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (eq.getBand (1)->getCoefficients().coefficients[i], coefficients.coefficients[i]);
}

TEST (MultiBandEQ, EditsInQuickSuccessionGiveOneNotification)
{
    cmn::MultiBandEQ eq (10);
    CountingListener listener;
    eq.addListener (&listener);

    eq.setBandGainDb (0, 2.0);
    // This wait has to be shorter than the notification delay. If the first edit were reported
    // within it, the second would lead to another call and the count would be 2.
    qor::test::pumpMessagesFor (100);
    eq.setBandGainDb (5, -4.0);

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return listener.paramsChanged > 0; }));
    // Pumps on after the first call so that a late second one has time to arrive and fail the
    // test.
    qor::test::pumpMessagesFor (300);
    EXPECT_EQ (listener.paramsChanged, 1);
    EXPECT_EQ (listener.last, &eq);
}

TEST (MultiBandEQ, XmlRoundTripRestoresLayoutFlagsGainAndBands)
{
    cmn::MultiBandEQ source (10);
    source.setActive (false);
    source.setOutputGainDb (-6.02f);

    auto* band = source.getBand (3);
    band->setType (6);
    // Not a whole number, to show the rounding to 200 on writing. It must stay within the band's
    // own range, because the reader places stored bands by frequency.
    band->setFrequency (200.4);
    band->setQ (1.23456);
    band->setGain (std::pow (10.0, 7.5 / 20.0));
    band->updateCoefficients();
    source.setBandGainDb (8, -11.0);

    juce::XmlElement parent ("settings");
    // An unrelated child comes first, so the reader has to look for its element by name and not by
    // position.
    parent.createNewChildElement ("other");
    source.writeToXml (parent);

    // Starting from six bands proves that the ten come from the stored data.
    cmn::MultiBandEQ restored (6);
    CountingListener listener;
    restored.addListener (&listener);
    restored.readFromXml (parent);

    // Reading reports the new layout once, not once for each band.
    EXPECT_EQ (listener.bandsChanged, 1);
    EXPECT_FALSE (restored.isActive());
    ASSERT_EQ (restored.getNumBands(), 10);
    EXPECT_NEAR (20.0 * std::log10 (restored.getOutputGain()), -6.02, 0.01);

    for (int i = 0; i < 10; ++i)
    {
        const auto* a = source.getBand (i);
        const auto* b = restored.getBand (i);
        EXPECT_EQ (b->getType(), a->getType()) << i;
        EXPECT_EQ (b->getFrequency(), std::round (a->getFrequency())) << i;
        // Four stored decimals allow an error of at most half of the last one, 0.00005.
        EXPECT_NEAR (b->getQ(), a->getQ(), 0.5e-4) << i;
        EXPECT_NEAR (b->getGain(), a->getGain(), 0.5e-4) << i;
        EXPECT_EQ (b->getRangeLow(), a->getRangeLow()) << i;
    }
}

TEST (MultiBandEQ, WrittenTextHasFixedDecimals)
{
    cmn::MultiBandEQ eq (10);
    eq.getBand (0)->setGain (0.00005);     // half of the last decimal: rounds away from zero
    eq.getBand (1)->setFrequency (59.5);   // half a hertz: rounds up
    eq.getBand (2)->setQ (2.0);

    juce::XmlElement parent ("root");
    eq.writeToXml (parent);
    const auto* element = parent.getChildByName ("eq_fx");
    ASSERT_NE (element, nullptr);

    EXPECT_EQ (element->getStringAttribute ("ver"), "1");
    EXPECT_EQ (element->getStringAttribute ("bands"), "10");
    EXPECT_EQ (element->getStringAttribute ("active"), "1");
    EXPECT_EQ (element->getStringAttribute ("gain"), "0.00");

    const auto* first = element->getChildElement (0);
    EXPECT_EQ (first->getStringAttribute ("type"), "8");
    // Frequencies are rounded to whole hertz and yet written with one decimal, so the digit after
    // the point is 0.
    EXPECT_EQ (first->getStringAttribute ("freq"), "30.0");
    EXPECT_EQ (first->getStringAttribute ("q"), "0.7071");
    EXPECT_EQ (first->getStringAttribute ("gain"), "0.0001");
    EXPECT_EQ (element->getChildElement (1)->getStringAttribute ("freq"), "60.0");
    EXPECT_EQ (element->getChildElement (2)->getStringAttribute ("q"), "2.0000");
    EXPECT_EQ (element->getChildElement (5)->getStringAttribute ("freq"), "945.0");
    EXPECT_EQ (element->getChildElement (5)->getStringAttribute ("gain"), "1.0000");
}

TEST (MultiBandEQ, MissingGainReadsAsOneDecibel)
{
    juce::XmlElement parent ("root");
    // The upper-case name has to be found as well. Only the band count is given, so all other
    // values come from the reader's defaults.
    auto* element = parent.createNewChildElement ("EQ_FX");
    element->setAttribute ("bands", 10);

    cmn::MultiBandEQ eq (6);
    eq.readFromXml (parent);
    EXPECT_EQ (eq.getNumBands(), 10);
    EXPECT_TRUE (eq.isActive());
    EXPECT_FLOAT_EQ (eq.getOutputGain(), std::pow (10.0f, 0.05f));
}

TEST (MultiBandEQ, StoredBandsFindTheirSlots)
{
    juce::XmlElement parent ("root");
    auto* element = parent.createNewChildElement ("eq_fx");
    element->setAttribute ("ver", "1");
    element->setAttribute ("bands", "10");

    // Appends one stored band as text. Type 7 differs from the layout's type 8, which shows
    // whether an entry reached a slot.
    auto addBand = [element] (const char* freq, const char* gain, const char* q)
    {
        auto* band = element->createNewChildElement ("band");
        band->setAttribute ("type", "7");
        band->setAttribute ("freq", freq);
        band->setAttribute ("gain", gain);
        band->setAttribute ("q", q);
    };

    addBand ("20000", "2.0", "1.0");   // top edge is exclusive: no slot
    addBand ("19999.5", "100", "1.0"); // slot 10000-20000, gain limited to +24 dB
    addBand ("100", "0", "1.0");       // slot 80-160, gain limited to -24 dB
    addBand ("110", "0.5", "1.5");     // the same slot again: the later entry holds
    addBand ("1000", "2.0", "0");      // a Q of 0 cannot be designed: ignored
    addBand ("garbage", "2.0", "1.0"); // reads as 0 Hz: no slot

    cmn::MultiBandEQ eq (10);
    eq.readFromXml (parent);

    // The reader keeps fractions of a hertz; rounding happens only on writing.
    EXPECT_EQ (eq.getBand (9)->getFrequency(), 19999.5);
    EXPECT_EQ (eq.getBand (9)->getType(), 7);
    // 24 dB is 10^(24/20) = 15.8489.
    EXPECT_NEAR (eq.getBand (9)->getGain(), 15.8489, 1.0e-4);
    EXPECT_EQ (eq.getBand (9)->getRangeHigh(), 20000.0);

    EXPECT_EQ (eq.getBand (2)->getFrequency(), 110.0);
    EXPECT_EQ (eq.getBand (2)->getGain(), 0.5);
    EXPECT_EQ (eq.getBand (2)->getQ(), 1.5);

    // In the first equaliser the later entry for this slot has replaced the limited gain. A fresh
    // one with that single entry makes the lower limit visible: 10^(-24/20) = 0.0630957.
    cmn::MultiBandEQ low (10);
    element->deleteAllChildElements();
    addBand ("100", "0", "1.0");
    low.readFromXml (parent);
    EXPECT_NEAR (low.getBand (2)->getGain(), 0.0630957, 1.0e-6);

    EXPECT_EQ (eq.getBand (5)->getType(), 8); // 1000 Hz slot untouched by the Q 0 entry
    EXPECT_EQ (eq.getBand (5)->getFrequency(), 945.0);
    EXPECT_EQ (eq.getBand (0)->getFrequency(), 30.0);
}

TEST (MultiBandEQ, WithoutAnElementTheLayoutIsResetFlat)
{
    cmn::MultiBandEQ eq (10);
    eq.setBandGainDb (3, 8.0);
    eq.setActive (false);
    CountingListener listener;
    eq.addListener (&listener);

    juce::XmlElement parent ("root");
    // With nothing stored, the band gains return to 1 and one layout notification goes out, but
    // the active flag keeps its value.
    eq.readFromXml (parent);

    EXPECT_EQ (listener.bandsChanged, 1);
    EXPECT_EQ (eq.getNumBands(), 10);
    EXPECT_EQ (eq.getBand (3)->getGain(), 1.0);
    EXPECT_FALSE (eq.isActive());
}

TEST (MultiBandEQ, ListenerMayRemoveItselfDuringANotification)
{
    cmn::MultiBandEQ eq (10);

    // Unregisters itself from inside the callback, which changes the listener list while it is
    // being walked.
    struct SelfRemoving : CountingListener
    {
        void eqBandsChanged (cmn::MultiBandEQ* e) override
        {
            CountingListener::eqBandsChanged (e);
            e->removeListener (this);
        }
    } first;
    CountingListener second;

    // Registered ahead of the other listener, so the removal happens while that one is still
    // waiting for its turn and must not make it miss the call.
    eq.addListener (&first);
    eq.addListener (&second);
    eq.setNumBands (1, 10, true);
    eq.setNumBands (1, 10, true);

    EXPECT_EQ (first.bandsChanged, 1);
    EXPECT_EQ (second.bandsChanged, 2);
}
} // namespace
