# JUCE comes from the system (Debian's juce-modules-source) and is compiled once, into one static
# library that every area links. Its bundled codecs are stripped there, so the system FLAC,
# Vorbis/Ogg, zlib, libpng, libjpeg and curl are linked through pkg-config.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(QOR_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg libcurl alsa jack freetype2 fontconfig gl)

# The build type alone sets the optimisation level: JUCE's recommended flags would put a second
# -O3 after every target's own options, and the test programs choose their own (QorTargets.cmake).
add_library(juce_lib STATIC)
target_link_libraries(juce_lib
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures
        juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
        juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
        juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp juce::juce_opengl
    PUBLIC
        PkgConfig::QOR_SYSLIBS)

target_compile_definitions(juce_lib
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_JACK=1
        JUCE_ALSA=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        DONT_SET_USING_JUCE_NAMESPACE=1)

# Consumers see the module include paths and the JUCE_MODULE_AVAILABLE_* definitions, but do not
# compile the module sources again.
target_include_directories(juce_lib SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce_lib,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_lib INTERFACE
    $<TARGET_PROPERTY:juce_lib,COMPILE_DEFINITIONS>)
# JUCE's own sources are not ours: no warnings from them.
target_compile_options(juce_lib PRIVATE -w)
set_target_properties(juce_lib PROPERTIES UNITY_BUILD OFF)

# The sanitizer build leaves the few JUCE functions of juce-sanitizer-ignorelist.txt unchecked
# (faults of JUCE's own, with their reasons there); only the modules that hold them are affected.
if(QOR_SANITIZE_ADDRESS)
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
                                "${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp" PROPERTIES
        COMPILE_OPTIONS "-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/juce-sanitizer-ignorelist.txt")
endif()

# Exceptions that escape a message, timer or modal callback reach the application object's
# unhandledException (which shows their text) instead of ending the program. Only JUCE's own
# dispatch code reads the switch, so it is set on the two units that hold that code.
foreach(module juce_events juce_gui_basics)
    get_target_property(QOR_MODULE_SOURCES juce::${module} INTERFACE_SOURCES)
    foreach(source IN LISTS QOR_MODULE_SOURCES)
        if(source MATCHES "${module}\\.cpp$")
            set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS JUCE_CATCH_UNHANDLED_EXCEPTIONS=1)
        endif()
    endforeach()
endforeach()
