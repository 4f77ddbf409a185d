# Platform layer: reading a large settings file the way start-up does.
vorrel_add_bench(platform_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/SettingsBench.cpp
    LIBS vorrel_platform_io)

# The built-in synth through a PulseAudio server of its own (null sink) when pulseaudio is
# installed: the first note of a play after the stream closed for silence, and idle.
pkg_check_modules(BENCH_PULSE REQUIRED IMPORTED_TARGET libpulse-simple)
vorrel_add_bench(pulse_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/PulseAudioBench.cpp
    LIBS vorrel_playback PkgConfig::BENCH_PULSE)
