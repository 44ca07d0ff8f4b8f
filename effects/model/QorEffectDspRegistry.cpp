#include "effects/model/QorEffectDspRegistry.h"

#include "effects/model/QorSplitter2.h"
#include "effects/model/QorUnknownEffect.h"

#include <algorithm>
#include <atomic>

namespace qor
{
namespace
{
using Entry = QorEffectDspRegistry::Entry;

// Every effect type id that has a model class, ascending; matched on all 32 bits.
constexpr Entry modelEntries[] = {
    { 0x00000114, "QorCabAd120Vtx" },
    { 0x00000116, "QorCabBlack2X10" },
    { 0x00000117, "QorCabBlack2X12" },
    { 0x00000118, "QorCabTweed1X8" },
    { 0x00000119, "QorCabTweed1X12" },
    { 0x0000011A, "QorCabTweed4X10" },
    { 0x0000011B, "QorCabUkH304X12" },
    { 0x0000011C, "QorCabUkT754X12" },
    { 0x0000011D, "QorCabUsV304X12" },
    { 0x0000011E, "QorCabVoxAc15" },
    { 0x0000011F, "QorCabVoxAc30" },
    { 0x00000120, "QorCabVoxAd412" },
    { 0x00010000, "QorGraphEqGuitar" },
    { 0x00010100, "QorGraphEqBass" },
    { 0x00010200, "QorGraphEqRack" },
    { 0x00010300, "QorCompressorRack" },
    { 0x00020000, "QorNoiseReduction" },
    { 0x00020100, "QorNoiseGate" },
    { 0x00020200, "QorPhaseShifter" },
    { 0x00030000, "QorGain" },
    { 0x00040000, "QorScreamer" },
    { 0x00050000, "QorCompressor" },
    { 0x00060000, "QorAcoustic" },
    { 0x00070000, "QorVolumePedal" },
    { 0x00080000, "QorWahPedal" },
    { 0x00090000, "QorWahAuto" },
    { 0x000A0000, "QorPickup" },
    { 0x000B0100, "QorDriveTrebleBoost" },
    { 0x000B0200, "QorDriveTubeOd" },
    { 0x000B0300, "QorDriveSuperOd" },
    { 0x000B0400, "QorDriveBoutique" },
    { 0x000B0500, "QorDriveFatDist" },
    { 0x000B0600, "QorDriveOrangeDist" },
    { 0x000B0700, "QorDriveFuzz" },
    { 0x000B0800, "QorDriveOctaFuzz" },
    { 0x000B0900, "QorBassDrive" },
    { 0x000B0A00, "QorOverdrive" },
    { 0x000B0B00, "QorStomp" },
    { 0x000B0C00, "QorEdgeDrive" },
    { 0x000B0D00, "QorZadavuz" },
    { 0x000B0E00, "QorWickedRat" },
    { 0x000B0F00, "QorZulusDrive" },
    { 0x000C0000, "QorMetalDist" },
    { 0x000D0100, "QorAmpCstClean" },
    { 0x000D0200, "QorAmpCstOverd" },
    { 0x000D0300, "QorAmpFdDeluxe" },
    { 0x000D0400, "QorAmpFdTwin" },
    { 0x000D0500, "QorAmpFdBassman" },
    { 0x000D0600, "QorAmpVxAC15" },
    { 0x000D0700, "QorAmpVxAC15Tb" },
    { 0x000D0800, "QorAmpVxAc30" },
    { 0x000D0900, "QorAmpVxAc30Tb" },
    { 0x000D0A00, "QorAmpMsJTM45" },
    { 0x000D0B00, "QorAmpMsPlexi" },
    { 0x000D0C00, "QorAmpMsJCM800" },
    { 0x000D0E00, "QorAmpMsJCM900" },
    { 0x000D0F00, "QorAmpMsJCM2000" },
    { 0x000D1000, "QorAmpMsJVM410" },
    { 0x000D1100, "QorAmpMbRectifier" },
    { 0x000D1200, "QorAmpSlo100" },
    { 0x000D1300, "QorAmpBgEcstasy" },
    { 0x000D1400, "QorAmpDzHerbert" },
    { 0x000E0100, "QorAmpModelsHead" },
    { 0x000E0200, "QorAmpPvNum" },
    { 0x000E0300, "QorAmpComet" },
    { 0x000E0400, "QorAmpBogdan" },
    { 0x000E0500, "QorAmpPantera" },
    { 0x000E0600, "QorAmpFourteenBlue" },
    { 0x000E0700, "QorAmpFourteenRed" },
    { 0x000E0800, "QorAmpFourteen" },
    { 0x000E0C00, "QorAmpMegaBlackface" },
    { 0x000F0100, "QorBassSvt" },
    { 0x00100000, "QorTubePreamp" },
    { 0x00120000, "QorIrCabGuitarMono" },
    { 0x00120100, "QorIrCabGuitarMonoEx" },
    { 0x00130000, "QorIrCabBassMono" },
    { 0x00140000, "QorCabSim" },
    { 0x00150000, "QorPhaserUVibe" },
    { 0x00160000, "QorPhaserBlkOrg" },
    { 0x00170000, "QorRingModulator" },
    { 0x00180000, "QorOctaver" },
    { 0x00190000, "QorChorusClassic" },
    { 0x001A0000, "QorChorusStereo" },
    { 0x001B0000, "QorBiChorus" },
    { 0x001C0000, "QorMultiTapChorus" },
    { 0x001D0000, "QorChorusDelay" },
    { 0x001E0000, "QorChorusFlanger" },
    { 0x001F0000, "QorTremolo" },
    { 0x00200000, "QorRotary" },
    { 0x00210000, "QorPitchShifter" },
    { 0x00220000, "QorFiltron" },
    { 0x00230000, "QorTalkMod" },
    { 0x00240000, "QorDuoPhase" },
    { 0x00250000, "QorAnalogDelay" },
    { 0x00260000, "QorEchoPlus" },
    { 0x00270000, "QorModDelay" },
    { 0x00280000, "QorSweepDelay" },
    { 0x00290000, "QorStereoDelay" },
    { 0x002A0000, "QorReverseDelay" },
    { 0x002B0000, "QorCrossDelay" },
    { 0x002C0000, "QorRhythmDelay" },
    { 0x002D0000, "QorTwoTapDelay" },
    { 0x002E0000, "QorMultiHeadDelay" },
    { 0x002F0000, "QorHoldDelay" },
    { 0x00300000, "QorReverbSpring" },
    { 0x00310000, "QorReverbBounce" },
    { 0x00320000, "QorReverbCanyon" },
    { 0x00330000, "QorReverbChamber" },
    { 0x00340000, "QorReverbGarage" },
    { 0x00350000, "QorReverbHall" },
    { 0x00360000, "QorReverbPlate" },
    { 0x00370000, "QorReverbRoom" },
    { 0x00380000, "QorReverbSlap" },
    { 0x00390000, "QorReverbStudio" },
    { 0x003A0000, "QorReverbArena" },
    { 0x003B0000, "QorReverbGate" },
    { 0x003C0100, "QorReverbRoomEx" },
    { 0x003C0200, "QorReverbChamberEx" },
    { 0x003C0300, "QorReverbHallEx" },
    { 0x003D0300, "QorIrLoaderMono" },
    { 0x003E0000, "QorImpulseResponse" },
    { 0x00500100, "QorHpf" },
    { 0x00500300, "QorShelvingHighEqEmphasis" },
    { 0x00500400, "QorShelvingHighEqDeEmphasis" },
    { 0x00500500, "QorLoudness" },
    { 0x00500600, "QorSplitter2" },
    { 0x00500700, "QorDblTrack" },
};

constexpr size_t numEntries = std::size (modelEntries);
static_assert (numEntries == 127);

std::array<std::atomic<QorEffectDspRegistry::Creator>, numEntries>& creators() noexcept
{
    static std::array<std::atomic<QorEffectDspRegistry::Creator>, numEntries> table {};
    // The models of this library are registered here; every other folder has its registry file.
    static const bool withOwnModels = [] {
        for (size_t i = 0; i < numEntries; ++i)
            if (modelEntries[i].typeId == QorSplitter2::typeId)
                table[i].store ([] (double rate) -> std::shared_ptr<QorEffectDsp> { return std::make_shared<QorSplitter2> (rate); });
        return true;
    }();
    juce::ignoreUnused (withOwnModels);
    return table;
}

int indexOf (std::int32_t typeId) noexcept
{
    const auto* end = modelEntries + numEntries;
    const auto* it = std::lower_bound (modelEntries, end, typeId,
                                       [] (const Entry& e, std::int32_t id) { return e.typeId < id; });
    return it != end && it->typeId == typeId ? static_cast<int> (it - modelEntries) : -1;
}
} // namespace

std::span<const Entry> QorEffectDspRegistry::entries() noexcept
{
    return { modelEntries, numEntries };
}

bool QorEffectDspRegistry::add (std::int32_t typeId, Creator creator) noexcept
{
    const int index = indexOf (typeId);
    if (index < 0)
        return false;
    creators()[(size_t) index].store (creator);
    return true;
}

QorEffectDspRegistry::Creator QorEffectDspRegistry::find (std::int32_t typeId) noexcept
{
    const int index = indexOf (typeId);
    return index < 0 ? nullptr : creators()[(size_t) index].load();
}

std::shared_ptr<QorEffectDsp> QorEffectDspRegistry::create (std::int32_t typeId, double sampleRate)
{
    if (auto creator = find (typeId))
        if (auto model = creator (sampleRate))
            return model;
    return std::make_shared<QorUnknownEffect> (sampleRate);
}
} // namespace qor
