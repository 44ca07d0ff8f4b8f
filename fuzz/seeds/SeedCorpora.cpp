// Writes the seed corpora of the fuzz targets from our own data, so nothing binary is committed:
//   <folder>/record     effect records of every factory preset (a format byte, then the records)
//   <folder>/container  the 128 factory preset containers, one backup with an impulse section, and
//                       downloaded attachments (newer, two presets, cut short, header only)
//   <folder>/xml        a settings file, an impulse index and the favourite and recent lists,
//                       written by the code that writes them in the program
//   <folder>/audio      short tracks in every format the backing-track loader reads
#include "effects/EffectModels.h"
#include "effects/model/QorCatalogueOwner.h"
#include "effects/model/QorEffectFactory.h"
#include "engine/QorFileManager.h"
#include "engine/QorImpulseManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"
#include "common/audio/AudioFormats.h"
#include "common/core/ResourceStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace
{
struct FolderOwner : qor::QorCatalogueOwner
{
    double getSampleRate() const override { return 48000.0; }
    int getBlockSize() const override { return 256; }
    juce::File getDataFolder() const override { return folder; }
    juce::File folder;
};

bool writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    return folder.createDirectory().wasOk() && folder.getChildFile (name).replaceWithData (data, size);
}

bool copySeed (const juce::File& from, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock bytes;
    return from.loadFileAsData (bytes) && writeSeed (folder, name, bytes.getData(), bytes.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seed_corpora <output folder>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto catalogue = std::make_shared<qor::QorEffectFactory> (nullptr);
    int written = 0;

    // Factory presets: the containers as stored, and each preset's effect records.
    qor::QorPresetInfoList all;
    for (int cell = 0; cell < qor::QorPresetManager::numCells; ++cell)
    {
        juce::MemoryBlock block;
        if (! cmn::loadResource (qor::QorPresetManager::firstFactoryResource + cell, block))
            continue;
        const auto name = "factory" + juce::String (cell).paddedLeft ('0', 3);
        written += writeSeed (out.getChildFile ("container"), name, block.getData(), block.getSize());

        juce::MemoryInputStream in (block, false);
        qor::QorPresetInfoList records;
        qor::QorPresetContainer::ReadResult header;
        if (qor::QorPresetContainer::read (in, records, header, nullptr).failed() || records.empty())
            continue;
        all.push_back (records.front());

        const qor::QorPresetData preset (catalogue, records.front()->rawData);
        juce::MemoryOutputStream effects;
        effects.writeByte (2); // the current record format
        for (const auto& fx : preset.chain.items)
            fx->writeToStream (effects);
        written += writeSeed (out.getChildFile ("record"), name, effects.getData(), effects.getDataSize());
    }

    // Binding ends are kept as stored, NaN included: one factory effect with a NaN end (the
    // all-ones pattern of a damaged file), an infinite end and a reversed pair must read back
    // and write the same bytes.
    if (! all.empty())
    {
        const qor::QorPresetData preset (catalogue, all.front()->rawData);
        if (! preset.chain.items.isEmpty() && preset.chain.items.getFirst() != nullptr)
        {
            auto fx = qor::QorEffectInfo::clone (*preset.chain.items.getFirst());
            const auto allOnes = std::bit_cast<double> (~std::uint64_t { 0 });
            fx->addCtrlBinding (fx->ctrlBindings1, fx->ctrlLock1, { 1, 0, allOnes, 0.5 });
            fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 2, 1, 0.25, std::numeric_limits<double>::infinity() });
            fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 3, 1, 0.75, 0.25 });
            juce::MemoryOutputStream effects;
            effects.writeByte (2);
            fx->writeToStream (effects);
            written += writeSeed (out.getChildFile ("record"), "bindingEnds", effects.getData(), effects.getDataSize());
        }
    }

    // A backup: two factory presets and an impulse section with two small slots. Small on
    // purpose: libFuzzer takes the largest seed as the longest input it makes, and a backup of
    // every factory preset (77 KB) made each input cost as much as reading the whole bank.
    const qor::QorPresetInfoList some (all.begin(), all.begin() + (std::ptrdiff_t) juce::jmin<size_t> (all.size(), 2));
    juce::MemoryBlock impulse (256);
    for (size_t i = 0; i < impulse.getSize(); ++i)
        impulse[i] = (char) (i * 37);
    const auto backup = qor::QorPresetContainer::compose (some, 4, true, [&impulse] (int slot) {
        return slot < 2 ? std::make_shared<qor::QorNamedMemBlock> ("Seed IR " + juce::String (slot), impulse) : nullptr;
    });
    written += writeSeed (out.getChildFile ("container"), "backup", backup.getData(), backup.getSize());

    // Attachments as the forum serves them to the online preset table, which reads them with the
    // same reader: a preset shared from a newer version, two presets in one file, one cut short
    // inside its record and one that stops after the 8 bytes the table asks for at least.
    if (! all.empty())
    {
        const auto newer = qor::QorPresetContainer::compose ({ all.front() }, 999, false, {});
        const auto container = out.getChildFile ("container");
        written += writeSeed (container, "downloadNewer", newer.getData(), newer.getSize());
        written += writeSeed (container, "downloadCut", newer.getData(), newer.getSize() / 2);
        written += writeSeed (container, "downloadHeader", newer.getData(), juce::jmin<size_t> (8, newer.getSize()));
        const auto pair = qor::QorPresetContainer::compose (some, qor::QorFileManager::getCurrentVersionNumber(), false, {});
        written += writeSeed (container, "downloadPair", pair.getData(), pair.getSize());
    }

    // The XML files, each written by the program's own code in a scratch folder.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_seeds", "");
    const auto xml = out.getChildFile ("xml");
    {
        juce::PropertiesFile settings (scratch.getChildFile ("settings.cfg"), {});
        settings.setValue ("qor.audio.output.gain", 0.5);
        settings.setValue ("recent_qor.preset_files", "/home/player/a.vndvo\n/home/player/b.vndvo");
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "ALSA");
        state.setAttribute ("audioOutputDeviceName", "Null & Void");
        settings.setValue ("audio.device.state", &state);
        settings.saveIfNeeded();
        written += copySeed (settings.getFile(), xml, "settings");
    }
    {
        qor::QorImpulseManager store (scratch.getChildFile ("impulses"), [] (int, juce::MemoryBlock& dest) {
            dest.setSize (64, true);
            return true;
        });
        written += copySeed (store.getIndexFile(), xml, "index");
    }
    {
        FolderOwner owner;
        owner.folder = scratch.getChildFile ("usage");
        qor::QorEffectFactory factory (&owner);
        int picked = 0;
        for (const auto& [id, fx] : factory.getEffects())
        {
            if (fx == nullptr || ! fx->visible || picked++ >= 5)
                continue;
            factory.setEffectRank (id, picked);
            factory.addRecentlyUsedEffect (id);
        }
        written += copySeed (owner.folder.getChildFile (qor::QorEffectFactory::rankFileName), xml, "rank");
        written += copySeed (owner.folder.getChildFile (qor::QorEffectFactory::recentFileName), xml, "recent");
    }
    scratch.deleteRecursively();

    // Audio: 64 frames of a two-tone chord in each format, small so that each input is cheap;
    // mono, stereo and three channels, integer and float samples.
    {
        juce::AudioFormatManager formats;
        cmn::registerAudioFormats (formats);
        struct Seed { const char* name; int channels; int bits; };
        for (const auto& seed : { Seed { "wav16.wav", 2, 16 }, Seed { "wav8.wav", 1, 8 }, Seed { "wav32.wav", 3, 32 },
                                  Seed { "aiff24.aiff", 2, 24 }, Seed { "flac16.flac", 1, 16 }, Seed { "ogg.ogg", 2, 16 } })
        {
            juce::AudioBuffer<float> chord (seed.channels, 64);
            for (int c = 0; c < seed.channels; ++c)
                for (int i = 0; i < 64; ++i)
                    chord.setSample (c, i, 0.4f * std::sin (0.2f * (float) (i * (c + 1))) + 0.3f * std::sin (0.05f * (float) i));
            auto* format = formats.findFormatForFileExtension (juce::File (seed.name).getFileExtension());
            juce::MemoryBlock block;
            auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), 44100.0, (unsigned int) seed.channels, seed.bits, {}, 0));
            if (writer == nullptr)
                continue;
            stream.release();
            writer->writeFromAudioSampleBuffer (chord, 0, 64);
            writer.reset(); // completes the file in block
            written += writeSeed (out.getChildFile ("audio"), seed.name, block.getData(), block.getSize());
        }
    }

    std::printf ("%d seeds in %s\n", written, out.getFullPathName().toRawUTF8());
    return written > 0 ? 0 : 1;
}
