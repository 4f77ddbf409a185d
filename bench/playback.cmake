# Playback: step timing of a 64-bar song on the real clock (idle and with every other core
# busy) and the play thread's CPU use; MIDI export of the large document against a raw write.
vorrel_add_bench(playback_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/PlaybackBench.cpp
    LIBS vorrel_playback)

# Audio render: speed against real time and peak memory for 4 and 256 bars.
vorrel_add_bench(render_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/RenderBench.cpp
    LIBS vorrel_playback)

# As heard through a real JACK server (dummy driver) when jackd is installed: the built-in
# synth beside FluidSynth's own player (the fluidsynth program) playing our MIDI export.
pkg_check_modules(BENCH_JACK REQUIRED IMPORTED_TARGET jack)
vorrel_add_bench(jack_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/JackBench.cpp
    LIBS vorrel_playback PkgConfig::BENCH_JACK)
