#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Finds out, before any window attaches an OpenGL context, whether the display's OpenGL
    renderer is a graphics processor or a software rasteriser. A software rasteriser draws the
    whole window on the processor at every repaint (with as many threads as there are cores),
    which costs far more than JUCE's own software renderer; the main window then keeps drawing
    without OpenGL. */
class OpenGLRendererProbe
{
public:
    /** The renderer string of a direct OpenGL context made on a hidden window of the display
        ($DISPLAY); empty when no direct context can be made there, or when the probe does not
        answer within 10 s. The context is made by a child process (this program started again
        with a probe argument, which it handles before main and ends), so that the driver's
        libraries, threads and memory never stay in this process, and a driver that crashes
        takes only the child with it. [message] */
    static juce::String queryRendererName();

    /** True for the renderer strings of software rasterisers (case ignored), and for an empty
        name (no direct context). */
    static bool isSoftwareRenderer (const juce::String& rendererName);

    /** Whether OpenGL draws on a graphics processor here: the probe runs once per process and
        its answer is kept. [message] */
    static bool isHardwareAccelerated();
};
} // namespace cmn
