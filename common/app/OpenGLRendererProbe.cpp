#include "common/app/OpenGLRendererProbe.h"

#if JUCE_LINUX || JUCE_BSD
 #include <GL/gl.h>
 #include <GL/glx.h>
 #include <X11/Xlib.h>
#endif

namespace cmn
{
juce::String OpenGLRendererProbe::queryRendererName()
{
#if JUCE_LINUX || JUCE_BSD
    // The connection stays open to the end of the process: closing it unloads the OpenGL
    // driver's library, and some drivers leave memory behind that nothing can free then.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::String name;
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
                    name = juce::String::fromUTF8 (text);
                glXMakeCurrent (display, None, nullptr);
            }
            glXDestroyContext (display, context);
            XDestroyWindow (display, window);
            XFreeColormap (display, windowAttributes.colormap);
        }
        XFree (visual);
    }
    return name;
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
