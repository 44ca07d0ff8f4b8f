// Placeholder content: small but valid data of each kind, so that every consumer can load its
// resources before the real content exists. Generators of later content replace them row by row.
#include "resources/generator/Generator.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace qor::resgen
{
namespace
{
// args: optional width and height (the size the consumer lays out); a small square otherwise.
juce::MemoryBlock imageBytes (juce::ImageFileFormat& format, const juce::StringArray& args, int defaultSize)
{
    const int width = args.size() >= 2 ? args[0].getIntValue() : defaultSize;
    const int height = args.size() >= 2 ? args[1].getIntValue() : defaultSize;
    if (width <= 0 || height <= 0)
        throw std::runtime_error ("placeholder image: bad size");

    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (0xff606060));
    juce::MemoryOutputStream out;
    if (! format.writeImageToStream (image, out))
        throw std::runtime_error ("placeholder image: cannot encode");
    return out.getMemoryBlock();
}

// A short mono 24-bit 44100 Hz FLAC stream holding one impulse of half scale: an impulse response
// that passes the signal at -6 dB, a click for a drum or metronome sound.
juce::MemoryBlock impulseFlac (int numFrames)
{
    juce::MemoryBlock result;
    {
        juce::FlacAudioFormat flac;
        auto* stream = new juce::MemoryOutputStream (result, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream, 44100.0, 1, 24, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            throw std::runtime_error ("placeholder FLAC: no writer");
        }
        juce::AudioBuffer<float> samples (1, numFrames);
        samples.clear();
        samples.setSample (0, 0, 0.5f);
        writer->writeFromAudioSampleBuffer (samples, 0, numFrames);
    } // the writer finishes the stream (and its header) when it is destroyed
    return result;
}

juce::MemoryBlock emptyMidi()
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::endOfTrack(), 0.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

// A preset container with one record for cell 0 and no preset data: the preset store reads it
// as an empty factory preset. Written as the factory presets are: version 120, no impulses.
juce::MemoryBlock emptyPresetContainer()
{
    juce::MemoryOutputStream out;
    out.write ("DVO1", 4);
    out.writeInt (120 << 8); // version number << 8, impulse flag 0
    out.writeInt (1);        // one record
    out.writeInt (1);        // record marker
    out.writeInt (1);        // device identification values
    out.writeInt (255);
    out.writeString ("4.0"); // the device's data-format text
    out.writeInt (0);        // cell index
    out.writeInt (0);        // no raw preset
    out.writeInt (0x000BA56D);
    return out.getMemoryBlock();
}

juce::MemoryBlock textBytes (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}
} // namespace

juce::MemoryBlock makePlaceholder (const juce::String& kind, int number, const juce::StringArray& args)
{
    if (kind == "png")
    {
        juce::PNGImageFormat png;
        return imageBytes (png, args, 4);
    }
    if (kind == "jpeg")
    {
        juce::JPEGImageFormat jpeg;
        return imageBytes (jpeg, args, 8);
    }
    if (kind == "svg")
        return textBytes ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\"/></svg>");
    if (kind == "flac")
        return impulseFlac (64);
    if (kind == "midi")
        return emptyMidi();
    if (kind == "vnir")
    {
        // "VNIR", version 4, float gain 1.0, then the FLAC stream.
        juce::MemoryOutputStream out;
        out.write ("VNIR", 4);
        out.writeByte (4);
        out.writeFloat (1.0f);
        out << impulseFlac (64);
        return out.getMemoryBlock();
    }
    if (kind == "dvo1")
        return emptyPresetContainer();
    if (kind == "dsp" || kind == "tube")
    {
        // args[0]: the fixed size of the image; zeros until the real content exists.
        const auto size = args.isEmpty() ? 0 : args[0].getIntValue();
        if (size <= 0)
            throw std::runtime_error (("resource " + juce::String (number) + ": placeholder needs its size").toStdString());
        return juce::MemoryBlock (static_cast<size_t> (size), true);
    }
    if (kind == "xml")
        return textBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<effects/>\n");
    if (kind == "text")
        return textBytes ("Placeholder text.\n");
    if (kind == "html")
        return textBytes ("<!DOCTYPE html>\n<html><body></body></html>\n");

    throw std::runtime_error (("resource " + juce::String (number) + ": no placeholder for kind " + kind).toStdString());
}
} // namespace qor::resgen
