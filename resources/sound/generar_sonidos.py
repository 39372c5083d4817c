#!/usr/bin/env python3
"""Writes the alert sounds of the program (our own synthesized tones) into this folder:
basic_*, medio_* and alarm_* (the names the alert-priorities window offers) and SOS.wav,
the fallback of alerts. Mono, 16-bit PCM, 11025 Hz. Run: python3 generar_sonidos.py"""
import math
import os
import struct
import wave

RATE = 11025
HERE = os.path.dirname(os.path.abspath(__file__))


def tone(freq, ms, volume=0.45):
    n = int(RATE * ms / 1000)
    fade = max(1, int(RATE * 0.008))
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        out.append(volume * env * math.sin(2 * math.pi * freq * i / RATE))
    return out


def silence(ms):
    return [0.0] * int(RATE * ms / 1000)


def write(name, samples):
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


SOUNDS = {
    "basic_1.WAV": tone(880, 180),
    "basic_2.WAV": tone(660, 140) + silence(60) + tone(880, 140),
    "basic_3.WAV": tone(988, 100) + silence(50) + tone(988, 100) + silence(50) + tone(988, 100),
    "medio_1.WAV": tone(523, 200) + tone(659, 200) + tone(784, 260),
    "medio_2.WAV": tone(784, 220) + tone(659, 220) + tone(523, 260),
    "medio_3.WAV": (tone(700, 120) + silence(80)) * 4,
    "alarm_1.WAV": (tone(1200, 150) + tone(900, 150)) * 4,
    "alarm_2.WAV": (tone(1500, 90) + silence(40)) * 8,
    "alarm_3.WAV": (tone(600, 250) + tone(1100, 250)) * 3,
    # S-O-S in Morse: three short, three long, three short.
    "SOS.wav": (tone(1000, 90) + silence(90)) * 3 + silence(120) + (tone(1000, 270) + silence(90)) * 3
    + silence(120) + (tone(1000, 90) + silence(90)) * 3,
}

if __name__ == "__main__":
    for name, samples in SOUNDS.items():
        write(name, samples)
