#pragma once

#include <array>

namespace qor
{
/**
    The application commands, named after their entries in the main window's command table. The
    numbers are fixed: the key mappings ("sortcuts") and the MIDI controller mappings
    ("midi_ctrls") store them, and the command manager, the menus and the buttons go by them.
*/
enum class QorCommandId : int
{
    Editor = 10000,
    OnlinePresets = 10001,
    CreatePresetsBackup = 10003,
    RestorePresetsBackup = 10004,
    ShowTuner = 10005,
    Options = 10008,
    AudioDevices = 10009,
    MidiOptions = 10010,
    Help = 10011,
    ImportPresetData = 10015,
    ExportPresetData = 10016,
    CutPresetData = 10019,
    CopyPresetData = 10020,
    PasteClipboard = 10021,
    ClearCurrentPreset = 10022,
    RemoveEffect = 10024,
    SelectedEffectOptions = 10025,
    DiscardAllChanges = 10027,
    SaveChanges = 10028,
    NextPreset = 10029,
    PrevPreset = 10030,
    NextBank = 10031,
    PrevBank = 10032,
    BankPresetA = 10033,
    BankPresetB = 10034,
    BankPresetC = 10035,
    BankPresetD = 10036,
    CopyPresetSettings = 10037,
    CheckForUpdates = 10039,
    CommunityForum = 10040,
    ShowQuickStartWizard = 10041,
    ShowOnlineGuideWizard = 10042,
    ShowDevicesScanLog = 10043,
    ShowImpulsesManager = 10044,
    SaveChainAsPreset = 10045,
    ResetToFactoryDefaults = 10046,
    ControllerAssign = 10047,
    UndoLastChange = 10050,
    RedoLastChange = 10051,
    RenamePreset = 10052,
    EditPresetDescription = 10053,
    InitOnStartup = 10100,
    EffectDragStarted = 10101,
    EffectDragEnded = 10102,
    GlobalOutputOnOff = 10150,
    ToggleRhythmPlayback = 10151,
    ToggleBackingTrackPlayback = 10152,
    ToggleIdeasRecording = 10153,
    ToggleMetronome = 10154,
    ToggleDrums = 10155,
    TapTempo = 10156,
    RestartFromBeginning = 10157,
    ToggleAudioLoop = 10158,
    AssignLoopStart = 10159,
    AssignLoopEnd = 10160,
    ResetLoop = 10161,
    GotoStart = 10162,
    GotoEnd = 10163,
    StopAnyPlaybackAndRecording = 10164,
    ToggleLooperRecPlay = 10165,
    StopLooper = 10166,
    ShowAudition = 10167
};

/** Every command of the enum, in the order of its values. */
inline constexpr std::array<QorCommandId, 62> allCommandIds {
    QorCommandId::Editor, QorCommandId::OnlinePresets, QorCommandId::CreatePresetsBackup,
    QorCommandId::RestorePresetsBackup, QorCommandId::ShowTuner, QorCommandId::Options,
    QorCommandId::AudioDevices, QorCommandId::MidiOptions, QorCommandId::Help,
    QorCommandId::ImportPresetData, QorCommandId::ExportPresetData, QorCommandId::CutPresetData,
    QorCommandId::CopyPresetData, QorCommandId::PasteClipboard, QorCommandId::ClearCurrentPreset,
    QorCommandId::RemoveEffect, QorCommandId::SelectedEffectOptions, QorCommandId::DiscardAllChanges,
    QorCommandId::SaveChanges, QorCommandId::NextPreset, QorCommandId::PrevPreset,
    QorCommandId::NextBank, QorCommandId::PrevBank, QorCommandId::BankPresetA,
    QorCommandId::BankPresetB, QorCommandId::BankPresetC, QorCommandId::BankPresetD,
    QorCommandId::CopyPresetSettings, QorCommandId::CheckForUpdates, QorCommandId::CommunityForum,
    QorCommandId::ShowQuickStartWizard, QorCommandId::ShowOnlineGuideWizard,
    QorCommandId::ShowDevicesScanLog, QorCommandId::ShowImpulsesManager,
    QorCommandId::SaveChainAsPreset, QorCommandId::ResetToFactoryDefaults,
    QorCommandId::ControllerAssign, QorCommandId::UndoLastChange, QorCommandId::RedoLastChange,
    QorCommandId::RenamePreset, QorCommandId::EditPresetDescription, QorCommandId::InitOnStartup,
    QorCommandId::EffectDragStarted, QorCommandId::EffectDragEnded, QorCommandId::GlobalOutputOnOff,
    QorCommandId::ToggleRhythmPlayback, QorCommandId::ToggleBackingTrackPlayback,
    QorCommandId::ToggleIdeasRecording, QorCommandId::ToggleMetronome, QorCommandId::ToggleDrums,
    QorCommandId::TapTempo, QorCommandId::RestartFromBeginning, QorCommandId::ToggleAudioLoop,
    QorCommandId::AssignLoopStart, QorCommandId::AssignLoopEnd, QorCommandId::ResetLoop,
    QorCommandId::GotoStart, QorCommandId::GotoEnd, QorCommandId::StopAnyPlaybackAndRecording,
    QorCommandId::ToggleLooperRecPlay, QorCommandId::StopLooper, QorCommandId::ShowAudition
};

/** The number the command manager, the key mappings and the stored settings know a command by. */
constexpr int toCommandID (QorCommandId command) noexcept
{
    return static_cast<int> (command);
}

/** The command of a number; a number outside the table gives a value that names no command. */
constexpr QorCommandId toCommand (int commandID) noexcept
{
    return static_cast<QorCommandId> (commandID);
}
} // namespace qor
