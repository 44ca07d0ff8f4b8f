// Factory preset latency: every factory preset on the real device manager through the headless
// driver, at 44.1 and 48 kHz, prints the latency the manager reports for the running chain
// (getChainLatencySamples, internal samples at 44.1 kHz) beside three measured delays of the
// whole path, input to output: the peak of a click, and the peak of the cross-correlation with
// the output of a plucked-string DI and of broadband noise (the DI, heavy in low notes, weighs
// the tone filters' delay at low frequencies; the noise weighs every frequency alike). An empty
// preset's measured delay (the device's rate conversion at 48 kHz, nothing at 44.1 kHz) is
// printed first and taken off the presets' figures, so that they are what the chain adds. For
// each preset whose reported latency lies more than 2 samples from its noise delay, every effect
// of it is then measured alone with the preset's settings, which tells an effect that misreports
// from a chain whose correlation peak is not the sum of its effects'. Figures in ms. See
// bench/README.md.
#include "common/core/ResourceStore.h"
#include "common/dsp/FlushToZero.h"
#include "effects/EffectModels.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/PluckedString.h"
#include "tests/support/TestAudioDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace
{
constexpr int numFactoryPresets = 128;
constexpr int firstFactoryResource = 1286; // factory preset 1 (01A)
constexpr int block = 256;
constexpr int maxLag = 2048;

/** A new copy of a factory preset (1..128), or nullptr. */
std::shared_ptr<qor::QorPresetData> readFactoryPreset (qor::QorDevice& device, int number)
{
    juce::MemoryBlock data;
    if (! cmn::loadResource (firstFactoryResource - 1 + number, data))
        return nullptr;
    juce::MemoryInputStream in (data, false);
    qor::QorPresetInfoList records;
    if (device.getFileManager()->readPresetsStream (&in, records, "factory.vndvo").failed() || records.empty())
        return nullptr;
    return device.createPresetData (records.front()->rawData);
}

void playPreset (qor::QorDevice& device, const std::shared_ptr<qor::QorPresetData>& preset)
{
    device.setCellData (0, preset, nullptr, true);
    device.setCurrentCell (0, nullptr);
}

void loadEmptyPreset (qor::QorDevice& device)
{
    playPreset (device, device.createPresetData ({}));
}

/** Silent blocks until the chain is built and faded in, and a second more, so that tails and
    ramps rest before a measurement. */
bool settle (qor::QorDevice& device, qor::test::TestAudioDriver& driver, double rate)
{
    const auto silence = [] (float* const* ch, int channels, int len) {
        for (int c = 0; c < channels; ++c)
            std::fill_n (ch[c], len, 0.0f);
    };
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    for (int i = 0;; ++i)
    {
        driver.block (block, silence);
        if (i >= 8 && device.isChainSettled())
            break;
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        if (! device.waitForJobs (0))
            juce::Thread::sleep (1);
    }
    for (int played = 0; played < (int) rate; played += block)
        driver.block (block, silence);
    return true;
}

std::vector<float> play (qor::test::TestAudioDriver& driver, const std::vector<float>& x)
{
    return driver.run ({ x, x }, { block })[0];
}

/** Samples from the click at `at` to the output's largest magnitude. */
int clickDelay (qor::test::TestAudioDriver& driver, double rate)
{
    std::vector<float> x ((size_t) rate / 2, 0.0f);
    const size_t at = 1000;
    x[at] = 0.5f;
    const auto y = play (driver, x);
    size_t peak = at;
    for (size_t i = at; i < y.size(); ++i)
        if (std::abs (y[i]) > std::abs (y[peak]))
            peak = i;
    return (int) (peak - at);
}

/** The lag of the largest cross-correlation of an input (the DI or broadband noise) with the
    output. */
int correlationDelay (qor::test::TestAudioDriver& driver, const std::vector<float>& di)
{
    const auto y = play (driver, di);
    const size_t from = 4096, to = di.size() - (size_t) maxLag;
    int best = 0;
    double bestValue = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) di[i] * y[i + (size_t) lag];
        if (std::abs (sum) > bestValue)
        {
            bestValue = std::abs (sum);
            best = lag;
        }
    }
    return best;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    qor::registerEffectModels();
    cmn::FlushToZero::enableForCurrentThread(); // this thread plays the audio thread

    for (const double rate : { 44100.0, 48000.0 })
    {
        auto manager = std::make_shared<qor::QorDeviceManager>();
        qor::test::TestAudioDriver driver (*manager, rate, block);
        driver.start();
        manager->openDeviceNow();
        auto device = manager->getDevice();
        if (device == nullptr)
        {
            std::fprintf (stderr, "the device did not open\n");
            return 1;
        }
        const auto ms = [rate] (double samples) { return 1000.0 * samples / rate; };
        const auto di = qor::test::PluckedString::generate (rate, (int) (1.5 * rate), 0.5f);
        std::vector<float> noise (di.size());
        std::mt19937 rng (11u);
        std::normal_distribution<float> gauss (0.0f, 0.1f);
        for (auto& v : noise)
            v = gauss (rng);

        loadEmptyPreset (*device);
        if (! settle (*device, driver, rate))
            return 1;
        const int baseClick = clickDelay (driver, rate), baseCorrelation = correlationDelay (driver, di),
                  baseNoise = correlationDelay (driver, noise);
        std::printf ("\n%.1f kHz, %d-sample blocks: an empty preset measures %.2f ms (click), %.2f ms (DI xcorr) and "
                     "%.2f ms (noise xcorr): the device's rate conversion, taken off below\n",
                     rate / 1000.0, block, ms (baseClick), ms (baseCorrelation), ms (baseNoise));
        std::printf ("preset  reported ms   click ms   DI xcorr ms   noise xcorr ms  name\n");

        std::vector<double> reported, clicks, correlations, noises;
        std::vector<int> offPresets;
        const double twoSamplesMs = 1000.0 * 2.0 / qor::QorDeviceManager::internalRate + 1.0e-9;
        int within = 0;
        for (int number = 1; number <= numFactoryPresets; ++number)
        {
            const auto preset = readFactoryPreset (*device, number);
            if (preset == nullptr)
            {
                std::fprintf (stderr, "factory preset %d did not load\n", number);
                return 1;
            }
            const auto name = preset->name;
            playPreset (*device, preset);
            if (! settle (*device, driver, rate))
                return 1;
            const double r = 1000.0 * manager->getChainLatencySamples() / qor::QorDeviceManager::internalRate;
            const double c = ms (clickDelay (driver, rate) - baseClick);
            const double x = ms (correlationDelay (driver, di) - baseCorrelation);
            const double w = ms (correlationDelay (driver, noise) - baseNoise);
            reported.push_back (r);
            clicks.push_back (c);
            correlations.push_back (x);
            noises.push_back (w);
            const bool near = std::abs (r - w) <= twoSamplesMs;
            if (near)
                ++within;
            std::printf ("%6d %11.2f %10.2f %13.2f %16.2f  %s\n", number, r, c, x, w, name.toRawUTF8());
            if (! near)
                offPresets.push_back (number);
        }

        const auto median = [] (std::vector<double> v) {
            std::sort (v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf ("medians: reported %.2f ms, click %.2f ms, DI xcorr %.2f ms, noise xcorr %.2f ms; reported within "
                     "2 samples of the noise xcorr delay: %d of %d presets\n",
                     median (reported), median (clicks), median (correlations), median (noises), within, numFactoryPresets);

        // Each effect of a preset outside 2 samples, alone in the chain with the preset's settings:
        // its own reported delay beside its own noise-measured one. Where every effect alone lies
        // within 2 samples, what is left is the chain's: a chain's correlation peak is not the sum
        // of its effects' peaks (a splitter alone is such a chain, its rows' effects in series).
        std::printf ("presets outside 2 samples, each effect alone (reported / noise xcorr, ms):\n");
        int byModel = 0;
        std::map<juce::String, int> offModels;
        for (const int number : offPresets)
        {
            const auto whole = readFactoryPreset (*device, number);
            juce::String line;
            bool modelOff = false;
            for (int i = 0; i < whole->chain.items.size(); ++i)
            {
                auto alone = readFactoryPreset (*device, number);
                const auto item = alone->chain.items[i];
                alone->chain.items.clear();
                alone->chain.items.add (item);
                playPreset (*device, alone);
                if (! settle (*device, driver, rate))
                    return 1;
                const double r = 1000.0 * manager->getChainLatencySamples() / qor::QorDeviceManager::internalRate;
                const double w = ms (correlationDelay (driver, noise) - baseNoise);
                // A splitter's rows are chains of their own: it is judged as a chain, not a model.
                const bool splitter = item->getNumBranches() > 0;
                const bool off = ! splitter && std::abs (r - w) > twoSamplesMs;
                modelOff = modelOff || off;
                if (off)
                    ++offModels[item->name];
                line << "  " << item->name << " " << juce::String (r, 2) << "/" << juce::String (w, 2)
                     << (off ? " (off)" : splitter ? " (rows)" : "");
            }
            if (modelOff)
                ++byModel;
            std::printf ("%6d%s\n", number, line.toRawUTF8());
        }
        juce::String models;
        for (const auto& [model, count] : offModels)
            models << (models.isEmpty() ? "" : ", ") << model << " in " << count;
        std::printf ("of the %d presets outside 2 samples, %d hold an effect that is outside alone (%s); in the other %d "
                     "every effect alone is within 2 samples\n",
                     (int) offPresets.size(), byModel, models.isEmpty() ? "none" : models.toRawUTF8(),
                     (int) offPresets.size() - byModel);
        driver.stop();
    }
    return 0;
}
