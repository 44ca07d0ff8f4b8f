#include "resources/generator/Generator.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace qor::resgen
{
namespace
{
juce::MemoryBlock imageBytes (juce::ImageFileFormat& format, int size)
{
    juce::Image image (juce::Image::RGB, size, size, true, juce::SoftwareImageType());
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock silentFlac (int numFrames)
{
    juce::FlacAudioFormat flac;
    auto out = std::make_unique<juce::MemoryOutputStream>();
    auto* raw = out.get();
    juce::MemoryBlock result;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (out.release(), 44100.0, 1, 24, {}, 0));
        juce::AudioBuffer<float> silence (1, numFrames);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, numFrames);
        writer->flush();
        result = raw->getMemoryBlock();
    }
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
        return imageBytes (png, 4);
    }
    if (kind == "jpeg")
    {
        juce::JPEGImageFormat jpeg;
        return imageBytes (jpeg, 8);
    }
    if (kind == "svg")
        return textBytes ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\"/></svg>");
    if (kind == "flac")
        return silentFlac (64);
    if (kind == "midi")
        return emptyMidi();
    if (kind == "vnir")
    {
        // "VNIR", version 4, float gain 1.0, then the FLAC stream.
        juce::MemoryOutputStream out;
        out.write ("VNIR", 4);
        out.writeByte (4);
        out.writeFloat (1.0f);
        out << silentFlac (64);
        return out.getMemoryBlock();
    }
    if (kind == "dvo1")
        return textBytes ("DVO1");
    if (kind == "dsp" || kind == "tube")
    {
        // args[0]: the fixed size of the image.
        const auto size = args.isEmpty() ? 0 : args[0].getIntValue();
        juce::MemoryBlock zeros (static_cast<size_t> (juce::jmax (0, size)), true);
        return zeros;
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
