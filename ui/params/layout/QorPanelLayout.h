#pragma once

#include <cstdint>
#include <vector>

// The layout of every picture panel: which background it shows at what natural size, and for each
// control the film strip it is drawn from and where on the panel it sits. Plain data without any
// drawing: the resource generator draws the pictures from it and the panels place their controls
// from it, so the two can never disagree.
namespace qor
{
/** What a film strip shows, and so how many frames it has and what a frame means. */
enum class QorStripKind
{
    Knob,        // 65 frames, frame i at proportion i / 64
    Fader,       // 65 frames, as a knob
    Pedal,       // 65 frames, as a knob (a treadle's position)
    Slider,      // 65 frames, as a knob
    Switch,      // 2 frames: off, on
    Footswitch,  // 2 frames: up, down
    Led,         // 2 frames: dark, lit
    Button,      // 2 frames: normal, pressed
    Placeholder  // 1 transparent frame that only gives a control its place
};

/** The number of frames a strip of this kind holds. */
int getStripFrameCount (QorStripKind kind) noexcept;

/** Control ids: a parameter is named by its index; the panel's own buttons by these. */
namespace QorControlId
{
constexpr int footswitch = 8192;
constexpr int led = 8193;
constexpr int controllerAssign = 8194;
constexpr int effectMenu = 8195;
constexpr int channelSwitch = 0x10000;
constexpr int previous = 0x10001;
constexpr int next = 0x10002;
constexpr int open = 0x10003;
constexpr int indicatorLed = 0x10100; // + k for the k-th indicator LED
} // namespace QorControlId

/** One control of a panel and the strip it is drawn from. */
struct QorStripPlacement
{
    int controlId = 0;
    int resource = 0;
    QorStripKind kind = QorStripKind::Knob;
    int frameWidth = 0;             // one frame, in pixels; the strip is one frame wide
    int frameHeight = 0;
    int frameCount = 0;             // the kind's count, but for a channel LED's three
    double relativeBounds[4] {};    // x, y, width, height as fractions of the panel's size
    int drawBox[4] {};              // drawOffset x, y and drawSize width, height, in frame pixels
    const char* label = nullptr;    // printed on the background beside the control; nullptr: none
};

/** One picture of a panel: the effect it is shown for and the name printed on it. */
struct QorPanelBackground
{
    int resource = 0;
    std::uint32_t effectId = 0;
    const char* name = "";          // the effect's catalogue name
};

/** One panel class: its background picture(s), their natural size and its controls. */
struct QorPanelLayout
{
    const char* className = "";
    std::uint32_t colour = 0;                       // the face colour: the catalogue group's
    std::vector<QorPanelBackground> backgrounds;    // one per effect the class edits, all one size
    int naturalWidth = 0;
    int naturalHeight = 0;
    std::vector<QorStripPlacement> controls;
    double nameBounds[4] {};                        // where the name is printed, as fractions of the size

    /** The control of that id, or nullptr when the panel shows none. */
    const QorStripPlacement* findControl (int controlId) const noexcept;
};

/** Every panel of the table. */
const std::vector<QorPanelLayout>& getPanelLayouts();

/** The panel that edits this effect, or nullptr. */
const QorPanelLayout* findPanelLayout (std::uint32_t effectId);
} // namespace qor
