#pragma once

#include <array>
#include <cstddef>

// The impulse tables of the built-in impulse-response cabinets: which built-in recording each
// combination of cabinet, microphone, position and distance plays, and with what loudness factor.
// Shared by the cabinet models and by the resource generator that makes the recordings, so the
// recordings are levelled against exactly these factors.
namespace qor
{
/** One recording of the guitar or bass table: built-in resource number and the linear gain that
    levels it against the others. */
struct QorIrCabEntry
{
    int resourceId;
    float gain;
};

namespace irtables
{
inline constexpr int kPositions = 3;   // Center, Middle, Edge
inline constexpr int kDistances = 3;   // Near, Middle, Far
inline constexpr int kMics = 4;        // SM57, MD421, C414, M160

inline constexpr int kGuitarModels = 18;
inline constexpr int kBassModels = 5;
inline constexpr int kHdModels = 12;

/** First resource of each cabinet's nine (base tables) or thirty-six (HD table) recordings. */
inline constexpr std::array<int, kGuitarModels> kGuitarBase { 412, 421, 403, 538, 448, 457, 466, 502, 385,
                                                              529, 475, 430, 493, 484, 511, 520, 394, 439 };
inline constexpr std::array<int, kBassModels> kBassBase { 340, 349, 358, 367, 376 };
inline constexpr std::array<int, kHdModels> kHdBase { 871, 943, 799, 907, 763, 727, 835, 691, 547, 583, 619, 655 };

/** Offsets inside a cabinet's block of recordings. */
inline constexpr std::array<int, kPositions> kPositionOffset { 0, 6, 3 };   // base tables
inline constexpr std::array<int, kMics> kMicOffset { 27, 9, 0, 18 };         // HD table
inline constexpr std::array<int, kDistances> kHdDistanceOffset { 1, 2, 0 };  // HD table

/** Loudness factors, nine per cabinet in entry order (Center Near, Middle, Far; Middle ...; Edge ...). */
inline constexpr std::array<float, kGuitarModels * 9> kGuitarGains {
    1.18074f, 1.59737f, 1.85567f, 1.09270f, 1.53323f, 1.81267f, 1.01376f, 1.37601f, 1.70238f,
    1.03890f, 1.20276f, 1.36677f, 0.96168f, 1.15728f, 1.26297f, 0.88927f, 1.06927f, 1.14571f,
    1.21514f, 1.39056f, 1.53515f, 1.14161f, 1.36807f, 1.44598f, 1.04377f, 1.25133f, 1.40599f,
    0.92426f, 1.06973f, 1.22071f, 0.84127f, 1.03358f, 1.10151f, 0.78332f, 0.91499f, 1.02065f,
    0.79479f, 0.89512f, 1.01113f, 0.73931f, 0.85128f, 0.94854f, 0.66080f, 0.77298f, 0.85995f,
    0.81877f, 0.94358f, 1.03325f, 0.76531f, 0.88834f, 0.97041f, 0.71715f, 0.83434f, 0.89511f,
    0.74330f, 0.86711f, 0.97609f, 0.70518f, 0.80350f, 0.92318f, 0.62905f, 0.74955f, 0.84332f,
    0.84204f, 1.00553f, 1.07873f, 0.81656f, 0.96084f, 1.04741f, 0.76506f, 0.86561f, 0.97649f,
    0.88498f, 1.03454f, 1.13222f, 0.84407f, 0.99365f, 1.06543f, 0.77314f, 0.87214f, 0.99956f,
    0.80706f, 0.96369f, 1.05193f, 0.74228f, 0.87381f, 0.97990f, 0.67606f, 0.81245f, 0.87996f,
    0.94771f, 1.10487f, 1.27144f, 0.89152f, 1.05065f, 1.16853f, 0.86271f, 0.96252f, 1.08531f,
    0.83246f, 0.99344f, 1.09121f, 0.79724f, 0.90070f, 1.00134f, 0.71598f, 0.86433f, 0.95709f,
    1.09654f, 1.28494f, 1.42156f, 1.03596f, 1.23066f, 1.36537f, 0.96053f, 1.10613f, 1.25086f,
    0.75404f, 0.89274f, 1.00705f, 0.72257f, 0.83662f, 0.92808f, 0.66819f, 0.75290f, 0.87339f,
    0.73209f, 0.86133f, 0.94540f, 0.67243f, 0.78706f, 0.85230f, 0.62194f, 0.71364f, 0.78708f,
    0.77620f, 0.90557f, 1.00932f, 0.72266f, 0.84279f, 0.93791f, 0.67087f, 0.79756f, 0.86138f,
    0.85887f, 0.98953f, 1.06075f, 0.77786f, 0.91537f, 1.01028f, 0.71426f, 0.87294f, 0.97062f,
    0.94878f, 0.99076f, 0.86058f, 0.83450f, 0.87484f, 0.78810f, 0.67070f, 0.73380f, 0.73465f,
};

inline constexpr std::array<float, kBassModels * 9> kBassGains {
    0.84299f, 1.06485f, 1.11312f, 0.79770f, 1.05328f, 1.09309f, 0.71076f, 1.01648f, 1.06891f,
    0.77841f, 0.91171f, 0.98120f, 0.71570f, 0.84974f, 0.93248f, 0.69199f, 0.77783f, 0.85035f,
    0.73948f, 0.84383f, 0.90911f, 0.67855f, 0.76939f, 0.87454f, 0.55568f, 0.74886f, 0.81757f,
    0.78853f, 0.92851f, 1.01138f, 0.76427f, 0.88156f, 0.98632f, 0.68889f, 0.80079f, 0.91462f,
    0.68598f, 0.76653f, 0.84613f, 0.62874f, 0.74248f, 0.82458f, 0.55568f, 0.66877f, 0.76255f,
};

constexpr int baseIndex (int model, int position, int distance) { return 9 * model + 3 * position + distance; }
constexpr int hdIndex (int model, int mic, int position, int distance) { return 36 * model + 9 * mic + 3 * position + distance; }

template <std::size_t NumModels>
constexpr std::array<QorIrCabEntry, NumModels * 9> makeBaseTable (const std::array<int, NumModels>& base,
                                                                  const std::array<float, NumModels * 9>& gains)
{
    std::array<QorIrCabEntry, NumModels * 9> table {};
    for (int m = 0; m < (int) NumModels; ++m)
        for (int p = 0; p < kPositions; ++p)
            for (int d = 0; d < kDistances; ++d)
            {
                const auto i = (size_t) baseIndex (m, p, d);
                table[i] = { base[(size_t) m] + kPositionOffset[(size_t) p] + (2 - d), gains[i] };
            }
    return table;
}

constexpr std::array<int, kHdModels * 36> makeHdTable()
{
    std::array<int, kHdModels * 36> table {};
    for (int m = 0; m < kHdModels; ++m)
        for (int mic = 0; mic < kMics; ++mic)
            for (int p = 0; p < kPositions; ++p)
                for (int d = 0; d < kDistances; ++d)
                    table[(size_t) hdIndex (m, mic, p, d)] = kHdBase[(size_t) m] + kMicOffset[(size_t) mic] + 3 * p
                                                           + kHdDistanceOffset[(size_t) d];
    return table;
}

inline constexpr auto kGuitar = makeBaseTable (kGuitarBase, kGuitarGains);
inline constexpr auto kBass = makeBaseTable (kBassBase, kBassGains);
inline constexpr auto kHd = makeHdTable();

/** Where a recording sits in its table; the reverse of the tables above. */
struct RecordingPlace
{
    enum class Table { None, Guitar, Bass, Hd } table = Table::None;
    int model = 0, mic = 0, position = 0, distance = 0;
    int entry = 0;   // index into its table
};

constexpr RecordingPlace findRecording (int resourceId)
{
    for (size_t i = 0; i < kGuitar.size(); ++i)
        if (kGuitar[i].resourceId == resourceId)
            return { RecordingPlace::Table::Guitar, (int) i / 9, 0, (int) i % 9 / 3, (int) i % 3, (int) i };
    for (size_t i = 0; i < kBass.size(); ++i)
        if (kBass[i].resourceId == resourceId)
            return { RecordingPlace::Table::Bass, (int) i / 9, 0, (int) i % 9 / 3, (int) i % 3, (int) i };
    for (size_t i = 0; i < kHd.size(); ++i)
        if (kHd[i] == resourceId)
            return { RecordingPlace::Table::Hd, (int) i / 36, (int) i % 36 / 9, (int) i % 9 / 3, (int) i % 3, (int) i };
    return {};
}
} // namespace irtables
} // namespace qor
