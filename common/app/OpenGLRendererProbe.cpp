#include "common/app/OpenGLRendererProbe.h"

#if JUCE_LINUX || JUCE_BSD
 #include <GL/gl.h>
 #include <GL/glx.h>
 #include <X11/Xlib.h>

 #include <cstdio>
 #include <cstdlib>
 #include <fstream>
 #include <iterator>
 #include <string>
#endif

namespace cmn
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
/** The argument that makes the program a probe child. */
constexpr const char* probeArgument = "--qor-opengl-renderer-probe";
constexpr int probeTimeoutMs = 10000;

/** The renderer string of a direct context on a hidden window of $DISPLAY; empty without one. */
std::string rendererNameOfDisplay()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    std::string name;
    int attributes[] = { GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None };
    if (XVisualInfo* visual = glXChooseVisual (display, DefaultScreen (display), attributes))
    {
        // An indirect context renders through the X server's own (usually software) path and
        // offers too old an OpenGL for JUCE's renderer: only a direct one counts.
        if (GLXContext context = glXCreateContext (display, visual, nullptr, True))
        {
            const auto root = RootWindow (display, visual->screen);
            XSetWindowAttributes windowAttributes {};
            windowAttributes.colormap = XCreateColormap (display, root, visual->visual, AllocNone);
            const auto window = XCreateWindow (display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                                               CWColormap, &windowAttributes);
            if (glXIsDirect (display, context) && glXMakeCurrent (display, window, context))
            {
                if (const auto* text = reinterpret_cast<const char*> (glGetString (GL_RENDERER)))
                    name = text;
                glXMakeCurrent (display, None, nullptr);
            }
            glXDestroyContext (display, context);
            XDestroyWindow (display, window);
            XFreeColormap (display, windowAttributes.colormap);
        }
        XFree (visual);
    }
    XCloseDisplay (display);
    return name;
}

/** Whether this process was started as a probe child: its first argument is the probe's. */
bool startedAsProbeChild()
{
    std::ifstream file ("/proc/self/cmdline", std::ios::binary);
    const std::string arguments ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const auto start = arguments.find ('\0');
    if (start == std::string::npos)
        return false;
    const auto end = arguments.find ('\0', start + 1);
    return arguments.substr (start + 1, end == std::string::npos ? std::string::npos : end - start - 1) == probeArgument;
}

// A probe child prints the renderer's name and ends before anything else of the program runs
// (before main, without exit handlers): the driver's libraries, threads and memory end with it.
[[maybe_unused]] const bool probeChildDone = [] {
    if (! startedAsProbeChild())
        return false;
    const auto name = rendererNameOfDisplay();
    std::fwrite (name.data(), 1, name.size(), stdout);
    std::fflush (stdout);
    std::_Exit (0);
}();
#endif
} // namespace

juce::String OpenGLRendererProbe::queryRendererName()
{
#if JUCE_LINUX || JUCE_BSD
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { program.getFullPathName(), probeArgument }, juce::ChildProcess::wantStdOut))
        return {};
    if (! child.waitForProcessToFinish (probeTimeoutMs))
    {
        child.kill();
        return {};
    }
    return child.getExitCode() == 0 ? child.readAllProcessOutput().trim() : juce::String();
#else
    return "native";
#endif
}

bool OpenGLRendererProbe::isSoftwareRenderer (const juce::String& rendererName)
{
    if (rendererName.trim().isEmpty())
        return true;
    for (auto* marker : { "llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer",
                          "basic render driver", "gdi generic", "swiftshader" })
        if (rendererName.containsIgnoreCase (marker))
            return true;
    return false;
}

bool OpenGLRendererProbe::isHardwareAccelerated()
{
    static const bool hardware = ! isSoftwareRenderer (queryRendererName());
    return hardware;
}
} // namespace cmn
