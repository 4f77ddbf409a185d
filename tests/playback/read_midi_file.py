"""Reads a Standard MIDI File with mido and renders it with timidity, printing what both saw.

Usage: read_midi_file.py FILE.mid [SCRATCH.wav]

Prints "format F tracks T ticks N", then one line per message of the first track with its
absolute tick ("TICK TYPE FIELDS..."), then, when a WAV path is given, "peak P": the largest
absolute 16-bit sample of the WAV file timidity rendered.
"""

import array
import subprocess
import sys
import wave

import mido


def describe(message):
    if message.type == "sysex":
        return "sysex " + " ".join("%02X" % byte for byte in message.data)
    if message.type == "time_signature":
        return "time_signature %d %d %d %d" % (
            message.numerator, message.denominator,
            message.clocks_per_click, message.notated_32nd_notes_per_beat)
    if message.type == "set_tempo":
        return "set_tempo %d" % message.tempo
    if message.type in ("note_on", "note_off"):
        return "%s %d %d %d" % (message.type, message.channel, message.note, message.velocity)
    return message.type


def render(midi_path, wav_path):
    subprocess.run(["timidity", "-idqq", "-Ow", "-o", wav_path, midi_path], check=True,
                   stdout=subprocess.DEVNULL)
    with wave.open(wav_path, "rb") as rendered:
        assert rendered.getsampwidth() == 2
        samples = array.array("h", rendered.readframes(rendered.getnframes()))
    print("peak %d" % max((abs(sample) for sample in samples), default=0))


def main():
    midi_path = sys.argv[1]
    song = mido.MidiFile(midi_path)
    print("format %d tracks %d ticks %d" % (song.type, len(song.tracks), song.ticks_per_beat))
    tick = 0
    for message in song.tracks[0]:
        tick += message.time
        print("%d %s" % (tick, describe(message)))
    if len(sys.argv) > 2:
        render(midi_path, sys.argv[2])


if __name__ == "__main__":
    main()
