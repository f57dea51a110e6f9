"""Every sound effect, synthesised: soft plucks, chimes, sweeps and filtered noise, written as
one channel of 16-bit PCM at 22050 Hz. Each sound's recipe is a list of voices; noise comes
from a generator seeded by the sound's name.

The sounds are levelled by loudness, not by their peaks: each is scaled so that its loudest
50 ms have the RMS its kind asks for, unless that would take its peak above the kind's limit.
The game plays them at full volume over the music at half volume (the composer's songs peak at
-4.4 dBFS, so at half volume -10.5 dBFS and about -31 dBFS RMS): an event's sound peaks at -8
dBFS at most, which leaves room for the music under it. A sound played for each flower (each
falling, arriving, gathered or cleared flower, each ice or snowflake) comes by the dozen in a
chain reaction, started in the same moment so that its copies add up: those sit 10 dB lower."""
import os
import struct
import zlib

import numpy as np

import catalog

RATE = 22050


class Sig(np.ndarray):
    """A signal whose sum with another pads the shorter one with silence."""

    def __add__(self, other):
        other = np.asarray(other)
        n = max(len(self), len(other))
        out = np.zeros(n)
        out[:len(self)] += np.asarray(self)
        out[:len(other)] += other
        return out.view(Sig)


def env(n, attack, decay_rate):
    t = np.arange(n) / RATE
    a = np.minimum(1.0, t / max(attack, 1e-4))
    return a * np.exp(-t * decay_rate)


def tone(freq, length, attack=0.005, decay=6.0, harmonics=(1.0, 0.3, 0.1), glide=0.0):
    n = int(length * RATE)
    t = np.arange(n) / RATE
    f = freq * (1 + glide * t / max(length, 1e-3))
    phase = 2 * np.pi * np.cumsum(f) / RATE
    wave = sum(a * np.sin(phase * (k + 1)) for k, a in enumerate(harmonics))
    return (wave * env(n, attack, decay)).view(Sig)


def noise(length, rng, lowpass=0.2, decay=10.0, attack=0.002):
    n = int(length * RATE)
    x = rng.standard_normal(n)
    y = np.empty(n)
    acc = 0.0
    for i in range(n):  # one-pole low-pass
        acc += lowpass * (x[i] - acc)
        y[i] = acc
    return (y * env(n, attack, decay) / max(lowpass, 0.05) * 0.25).view(Sig)


def place(out, sound, at):
    start = int(at * RATE)
    end = min(len(out), start + len(sound))
    out[start:end] += sound[:end - start]


def chord(notes, length, step=0.0, **kw):
    out = np.zeros(int((length + step * len(notes)) * RATE) + 1)
    for i, f in enumerate(notes):
        place(out, tone(f, length, **kw), i * step)
    return out.view(Sig)


C5, D5, E5, F5, G5, A5, B5 = 523.25, 587.33, 659.25, 698.46, 783.99, 880.0, 987.77


def recipe(name, rng):
    n = name.split("/")[-1]
    if name.startswith("buttons/simple_button_"):
        f = {"activated": G5, "deactivated": E5, "selected": C5 * 2, "deselected": A5}[n[14:]]
        return tone(f, 0.08, decay=40, harmonics=(1.0, 0.2))
    if name in ("buttons/up", "buttons/down"):
        return tone(E5 if n == "up" else C5, 0.07, decay=45, glide=0.2 if n == "up" else -0.2)
    if name == "sliders/slider":
        return chord([C5, E5, G5], 0.25, step=0.06, decay=8)
    table = {
        "arrive_cell": lambda: tone(330, 0.08, decay=40, harmonics=(1.0, 0.5)),
        "board_arrive": lambda: chord([262, 330, 392, 523], 0.3, step=0.07, decay=7),
        "born_ice": lambda: chord([1568, 2093], 0.25, step=0.03, decay=12, harmonics=(1.0,)),
        "born_snowflake": lambda: chord([2093, 2637, 3136], 0.2, step=0.04, decay=14,
                                        harmonics=(1.0,)),
        "butterfly_arrive": lambda: chord([A5, C5 * 2, E5 * 2], 0.15, step=0.05, decay=12),
        "butterfly_submit": lambda: chord([E5 * 2, C5 * 2, A5, E5], 0.15, step=0.05, decay=12),
        "chain_submit": lambda: chord([C5, E5, G5, C5 * 2], 0.25, step=0.05, decay=9),
        "comb_submit": lambda: chord([G5, B5, D5 * 2], 0.25, step=0.05, decay=9),
        "dead": lambda: tone(196, 0.45, decay=5, glide=-0.3, harmonics=(1.0, 0.5, 0.3)),
        "dead_ice": lambda: noise(0.3, rng, 0.6, 12) + tone(1760, 0.2, decay=20),
        "dead_snowflake": lambda: noise(0.25, rng, 0.7, 14) + tone(2349, 0.2, decay=18),
        "fall_cell": lambda: tone(440, 0.1, decay=35, glide=-0.3, harmonics=(1.0, 0.2)),
        "close_spot": lambda: tone(392, 0.12, decay=30, glide=-0.2),
        "open_spot": lambda: tone(523, 0.12, decay=30, glide=0.2),
        "submit_spots": lambda: chord([C5, G5, C5 * 2], 0.2, step=0.05, decay=10),
        "gather_flowers": lambda: chord([E5, A5], 0.2, step=0.04, decay=12),
        "gather_flowers_detonate": lambda: noise(0.35, rng, 0.3, 8) + tone(110, 0.3, decay=8),
        "gather_flowers_level_complete": lambda: chord([C5, E5, G5, C5 * 2, E5 * 2], 0.5,
                                                       step=0.1, decay=4),
        "highlight_cells": lambda: tone(A5 * 2, 0.15, decay=18, harmonics=(1.0,)),
        "ill": lambda: tone(220, 0.35, decay=7, glide=-0.15, harmonics=(1.0, 0.6)),
        "bomb": lambda: noise(0.6, rng, 0.15, 5) * 2 + tone(70, 0.5, decay=6, glide=-0.4),
        "lightning_bolt": lambda: noise(0.5, rng, 0.9, 6) + tone(1200, 0.3, decay=12,
                                                                   glide=-0.8),
        "sota": lambda: chord([392, 494, 587, 784], 0.2, step=0.03, decay=10) +
                        noise(0.2, rng, 0.4, 12),
        "x2": lambda: chord([C5 * 2, C5 * 2], 0.12, step=0.1, decay=18),
        "rotate": lambda: noise(0.12, rng, 0.25, 25) + tone(600, 0.1, decay=35, glide=0.3),
        "empty_shot": lambda: noise(0.1, rng, 0.5, 30),
        "shot_and_gather": lambda: chord([G5, C5 * 2], 0.15, step=0.04, decay=14),
        "shot_not_gather": lambda: tone(300, 0.15, decay=18, glide=-0.3),
        "web_submit": lambda: noise(0.2, rng, 0.8, 16) + tone(F5, 0.15, decay=20),
        "weed_submit": lambda: noise(0.25, rng, 0.3, 12) + tone(D5, 0.15, decay=18),
        "comb": lambda: chord([D5, F5, A5], 0.2, step=0.04, decay=12),
        "gather_gold": lambda: chord([B5, E5 * 2, B5 * 2], 0.15, step=0.04, decay=14,
                                     harmonics=(1.0, 0.5)),
        "gold": lambda: chord([E5 * 2, B5 * 2], 0.2, step=0.05, decay=12, harmonics=(1.0, 0.5)),
        "order": lambda: chord([G5, E5], 0.2, step=0.1, decay=10),
        "wait": lambda: tone(330, 0.3, decay=6, harmonics=(1.0, 0.4)),
        "move_text_fin": lambda: noise(0.3, rng, 0.2, 10, attack=0.15),
        "move_text_start": lambda: noise(0.3, rng, 0.2, 10, attack=0.05),
        "salute_explosion": lambda: noise(0.8, rng, 0.2, 5) * 1.5,
        "salute_shoot": lambda: noise(0.4, rng, 0.6, 6, attack=0.1) + tone(800, 0.4, decay=5,
                                                                            glide=1.0),
        "modal_screen_arrive": lambda: noise(0.25, rng, 0.15, 10, attack=0.05) +
                                       tone(440, 0.25, decay=14, glide=0.2),
        # The rating words over a large run, brighter and longer the larger the run.
        "good": lambda: chord([E5, A5], 0.2, step=0.06, decay=10, harmonics=(1.0, 0.4)),
        "more_good": lambda: chord([E5, A5, C5 * 2], 0.22, step=0.06, decay=9,
                                   harmonics=(1.0, 0.4)),
        "perfect": lambda: chord([E5, A5, C5 * 2, E5 * 2], 0.25, step=0.06, decay=8,
                                 harmonics=(1.0, 0.4, 0.1)),
        "excellent": lambda: chord([E5, A5, C5 * 2, E5 * 2, A5 * 2], 0.3, step=0.06, decay=7,
                                   harmonics=(1.0, 0.4, 0.1)) +
                             chord([E5 * 4, A5 * 4], 0.2, step=0.05, decay=14,
                                   harmonics=(1.0,)) * 0.3,
        # The player's bonuses as they are applied: the cut's snip, the whirl's rising swirl,
        # the healing's warm chords.
        "cut": lambda: noise(0.08, rng, 0.9, 40) + tone(1400, 0.08, decay=40, glide=-0.4,
                                                         harmonics=(1.0, 0.3)),
        "whirl": lambda: noise(0.6, rng, 0.35, 4, attack=0.2) + tone(300, 0.6, attack=0.1,
                                                                       decay=4, glide=2.0),
        "heal_all": lambda: chord([C5, E5, G5, C5 * 2], 0.5, step=0.08, decay=4,
                                  harmonics=(1.0, 0.2)),
        "heal_all_ill": lambda: chord([A5 / 2, C5, E5, A5], 0.45, step=0.08, decay=4.5,
                                      harmonics=(1.0, 0.2)),
        # The developer keys' acknowledgement (Ctrl+Alt+D, Alt+R): a short, dry double click.
        "developer_keys": lambda: chord([E5 * 2, A5 * 2], 0.06, step=0.04, decay=45,
                                        harmonics=(1.0, 0.3)),
    }
    return table[n]()


# The loudness (dBFS RMS of the loudest 50 ms) and the peak limit (dBFS) of each kind of sound.
EVENT_LEVEL = (-17.0, -8.0)
PER_FLOWER_LEVEL = (-27.0, -18.0)
PER_FLOWER = {
    "board/arrive_cell", "board/fall_cell", "board/dead_ice", "board/dead_snowflake",
    "board/born_ice", "board/born_snowflake", "board/gather_flowers",
    "board/gather_flowers_detonate", "board/weed_submit",
}


def level(name, samples):
    """The samples scaled to their kind's loudness, or to its peak limit if that is lower."""
    samples = np.asarray(samples, dtype=float)
    loudness, limit = PER_FLOWER_LEVEL if name in PER_FLOWER else EVENT_LEVEL
    window = int(0.05 * RATE)
    power = samples ** 2
    if len(samples) > window:
        power = np.convolve(power, np.ones(window) / window, mode="valid")
    rms = max(1e-9, float(np.sqrt(np.max(power))))
    peak = max(1e-9, float(np.max(np.abs(samples))))
    gain = min(10 ** (loudness / 20) / rms, 10 ** (limit / 20) / peak)
    return samples * gain


def wav(samples):
    samples = np.asarray(samples)
    data = np.round(samples * 32767).astype("<i2").tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def generate(tree):
    for name in catalog.SOUNDS:
        if name == "sliders/slider":
            continue  # the composer writes it as Ogg Vorbis: the options screen plays it as music
        rng = np.random.default_rng(zlib.crc32(name.encode("utf-8")))
        samples = level(name, recipe(name, rng))
        path = os.path.join(tree, "data", "sounds", name + ".wav")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(wav(samples))
