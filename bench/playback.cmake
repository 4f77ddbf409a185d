# Playback: step timing of a 64-bar song on the real clock (idle and with every other core
# busy) and the play thread's CPU use; MIDI export of the large document against a raw write.
vorrel_add_bench(playback_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/PlaybackBench.cpp
    LIBS vorrel_playback)

# Audio render: 256 and 1024 bars in one pass and split on 1, 2, 4, 8 and all processors: wall
# time, speed-up, peak memory and the largest sample difference from the one-pass render.
vorrel_add_bench(render_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/RenderBench.cpp
    LIBS vorrel_playback PkgConfig::SNDFILE)

# MIDI file import: time and peak memory of a 1,000-bar played file.
vorrel_add_bench(midi_import_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/MidiImportBench.cpp
    LIBS vorrel_playback)

# As heard through a real JACK server (dummy driver) when jackd is installed: the built-in
# synth beside FluidSynth's own player (the fluidsynth program) playing our MIDI export.
pkg_check_modules(BENCH_JACK REQUIRED IMPORTED_TARGET jack)
vorrel_add_bench(jack_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/JackBench.cpp
    LIBS vorrel_playback PkgConfig::BENCH_JACK)
