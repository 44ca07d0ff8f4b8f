#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qor
{
/** The voicing data of the amp models that is not a parameter default: which image and bass table
    each model uses, its tone-network components, the tone-section design shared by the engine
    and the image generator, the oversampling filters and the bass tables. Everything here is
    computed deterministically from constants, so the image resources and the models agree. */
namespace AmpVoicing
{
/** The eleven tone-network values in engine order: c1, c2, r1, bass pot, c3 (= c1 + c2),
    r2 (= r1), c4 (treble capacitor), r3 (treble pot parallel to the load), middle pot, r4 (load),
    treble pot. Farads and ohms. */
using ToneComponents = std::array<double, 11>;

/** Builds the engine's eleven values from the components of a model's tone network. */
ToneComponents makeToneComponents (double c1, double c2, double r1, double bassPot, double trebleCap,
                                   double middlePot, double load, double treblePot) noexcept;

/** The three image tone sections for treble t, middle m and bass b (each 0..1) at rate fs:
    A the bass band (b0, b1, b2, a1, a2), B the middle path and C the treble path (b0, b1, a1),
    feedback coefficients in the sign under which they are added. */
struct ToneSections
{
    std::array<float, 5> a {};
    std::array<float, 3> b {};
    std::array<float, 3> c {};
};
ToneSections designToneSections (const ToneComponents& comps, double t, double m, double b, double fs) noexcept;

enum class MappingKind
{
    Analytic,
    Coarse,
    CoarseTop100,
    Fine,
    FineClamped,
    FineReversedPresence,
    FineReversedPresenceLinearMiddle
};

/** The twelve distinct bass tables. */
enum class BassTableId
{
    None = -1,
    PvNum, FourteenBlue, MsJcm800, MsJtm45, Slo100, MegaBlackface,          // coarse
    FourteenRed, CstOverd, CstClean, FdBassman, VxAc30, VxAc15              // fine
};
inline constexpr int kNumBassTables = 12;

/** One bass table: b0, a1, a2 at each breakpoint. */
struct BassTable
{
    const int* breakpoints = nullptr;
    int numRows = 0;
    std::array<std::array<float, 3>, 15> rows {};
};

inline constexpr std::array<int, 8> kCoarseBreakpoints { 0, 16, 24, 32, 48, 64, 80, 100 };
inline constexpr std::array<int, 15> kFineBreakpoints { 0, 2, 4, 6, 8, 12, 16, 20, 28, 36, 44, 52, 68, 84, 100 };

const BassTable& getBassTable (BassTableId id);

/** Whether a section y = b0 x + ... + a1 y1 + a2 y2 is stable (poles inside the unit circle). */
bool isStableSecondOrder (double a1, double a2) noexcept;

/** What an engine-based model takes from here. */
struct ModelVoice
{
    const char* name;
    int typeId;
    int imageResource;
    int circuitType;              // 1 for the image tone stack
    MappingKind mapping;
    BassTableId bassTable;
    ToneComponents components;
    bool interstageBypass;        // image word 1004
};

inline constexpr int kNumModels = 26;
const ModelVoice& getModelVoice (int index);          // 0..25 in family order
const ModelVoice* findModelVoice (int typeId) noexcept;
const ModelVoice* findModelVoiceByResource (int resource) noexcept;

/** 16-tap Kaiser-windowed sinc low-pass at the base Nyquist for the fourfold rate, each of its
    four phases summing to phaseSum. */
std::array<float, 16> designOversamplingFir (double phaseSum);

/** The 1232 bytes of an amp image resource (1414..1439). */
std::vector<std::uint8_t> makeImage (int resource);
} // namespace AmpVoicing
} // namespace qor
