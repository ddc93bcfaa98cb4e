#!/usr/bin/env python3
"""Synthesises the game's sound clips into content/audio/ as 16-bit mono WAV.

    python3 tools/audio/gen_clips.py            # writes content/audio/<group>/<name>.wav
    python3 tools/audio/gen_clips.py --out DIR  # somewhere else
    python3 tools/audio/gen_clips.py --list     # the clip names, one a line

There are no recordings: every clip is made here from oscillators and seeded
noise, so running this again reproduces the files byte for byte. A clip's
name is its path under content/audio/ without ".wav" ("sfx/click"), which is
the name scenes give an audio source's clip. Loops are built so that their
end runs into their start: tones have a whole number of cycles per loop and
anything that rings past the end is wrapped round to the start.

The narrator's sentences are not made here: the build speaks them with
espeak-ng (tools/audio/voices.txt); voice/fallback is the chime played when
it is missing.
"""
import argparse
import math
import os
import random
import struct
import sys
import wave

sys.dont_write_bytecode = True

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RATE = 22050
TAU = 2 * math.pi


# ---------------------------------------------------------------- building blocks

def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix_into(dst, src, at=0.0, gain=1.0, wrap=False):
    """Adds src into dst starting at `at` seconds; wrapped past the end for loops."""
    start = int(round(at * RATE))
    n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += v * gain


def env_ad(n, attack, decay_tau):
    """Attack (seconds) then an exponential decay with time constant decay_tau."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / (decay_tau * RATE)))
    return out


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=0.3, vibrato=0.0, phase=0.0):
    n = int(seconds * RATE)
    env = env_ad(n, attack, decay)
    out = []
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(TAU * 5.5 * t))
        v = 0.0
        for k, amp in partials:
            v += amp * math.sin(TAU * f * k * t + phase * k)
        out.append(v * env[i])
    return out


def noise(seconds, rng):
    return [rng.uniform(-1, 1) for _ in range(int(seconds * RATE))]


def lowpass(x, cutoff):
    a = 1 - math.exp(-TAU * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def loop_filtered(x, fn):
    """Runs a stateful filter over a loop twice so its state at the start matches the end."""
    y = fn(x + x)
    return y[len(x):]


def normalise(x, peak=0.8):
    m = max((abs(v) for v in x), default=0.0)
    return [v * peak / m for v in x] if m > 0 else x


def fade_edges(x, fade_in=0.003, fade_out=0.01):
    n = len(x)
    fi, fo = int(fade_in * RATE), int(fade_out * RATE)
    for i in range(min(fi, n)):
        x[i] *= i / fi
    for i in range(min(fo, n)):
        x[n - 1 - i] *= i / fo
    return x


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


# ---------------------------------------------------------------- the bus

def diesel(fire_hz, seconds, rng, roughness, harmonics):
    """A loop of an engine firing `fire_hz` times a second: a pulse train shaped
    into a throaty tone, a little seeded jitter per cycle and some breath."""
    n = int(seconds * RATE)
    cycles = int(round(fire_hz * seconds))
    f = cycles / seconds
    jitter = [rng.uniform(-1, 1) for _ in range(cycles)]
    out = []
    for i in range(n):
        t = i / RATE
        ph = f * t
        c = int(ph) % cycles
        frac = ph - int(ph)
        pulse = math.exp(-frac * 7.0) * (1 + roughness * jitter[c])
        v = 0.55 * pulse
        for k, amp in harmonics:
            v += amp * math.sin(TAU * f * k * t)
        out.append(v)
    out = [v - 0.55 / 7.0 for v in out]  # remove the pulse train's mean
    breath = loop_filtered(noise(seconds, rng), lambda x: lowpass(x, 900))
    out = [a + 0.35 * b for a, b in zip(out, breath)]
    return normalise(loop_filtered(out, lambda x: lowpass(x, 2400)), 0.7)


def engine_loop(rng):
    # Driving: 48 firings a second at the clip's own pitch; the game raises the
    # pitch with speed and the loudness with throttle.
    return diesel(48, 1.0, rng, 0.25, ((1, 0.5), (2, 0.35), (3, 0.2), (0.5, 0.25)))


def idle_loop(rng):
    # Idle: slow and knocky, with a clatter on each firing.
    base = diesel(22, 1.0, rng, 0.6, ((1, 0.4), (2, 0.2), (0.5, 0.3)))
    clatter = [0.0] * len(base)
    for k in range(22):
        burst = highpass(noise(0.02, rng), 2500)
        burst = [v * math.exp(-i / (0.004 * RATE)) for i, v in enumerate(burst)]
        mix_into(clatter, burst, k / 22.0, 0.5, wrap=True)
    return normalise([a + b for a, b in zip(base, clatter)], 0.65)


def engine_start(rng):
    out = silence(1.3)
    # starter motor: a whine with the cranking lumps
    for i in range(int(0.8 * RATE)):
        t = i / RATE
        crank = 0.5 + 0.5 * math.sin(TAU * 6 * t)
        out[i] += 0.3 * math.sin(TAU * (180 + 40 * t) * t) * crank + 0.15 * rng.uniform(-1, 1) * crank
    caught = idle_loop(rng)
    ramp = [min(1.0, i / (0.15 * RATE)) * math.exp(-i / (0.5 * RATE)) for i in range(int(0.6 * RATE))]
    mix_into(out, [caught[i % len(caught)] * r * 1.3 for i, r in enumerate(ramp)], 0.65)
    return fade_edges(normalise(lowpass(out, 3000), 0.75))


def horn_loop(rng):
    seconds = 0.5
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = 0.0
        for f in (310, 392):  # whole cycles in half a second
            for k in range(1, 7):
                v += math.sin(TAU * f * k * t) / k * (1 if k % 2 else 0.6)
        out.append(v)
    return normalise(loop_filtered(out, lambda x: lowpass(x, 3500)), 0.7)


def indicator_loop(rng):
    out = silence(0.8)
    for at, f in ((0.0, 2200), (0.4, 1600)):
        click = [rng.uniform(-1, 1) * 0.5 + math.sin(TAU * f * i / RATE) for i in range(int(0.025 * RATE))]
        click = [v * math.exp(-i / (0.004 * RATE)) for i, v in enumerate(click)]
        mix_into(out, click, at, 0.7)
    return out


def brake_hiss(rng):
    n = noise(0.9, rng)
    n = highpass(lowpass(n, 7000), 1800)
    env = env_ad(len(n), 0.01, 0.22)
    return fade_edges(normalise([a * b for a, b in zip(n, env)], 0.6))


def reverse_beep(rng):
    out = silence(1.0)
    beep = [math.sin(TAU * 1000 * i / RATE) + 0.2 * math.sin(TAU * 3000 * i / RATE) for i in range(int(0.45 * RATE))]
    mix_into(out, fade_edges(beep, 0.005, 0.005), 0.0, 0.6)
    return out


# ---------------------------------------------------------------- the world

def crash(rng):
    out = silence(0.8)
    # the body of the thump: a low sine falling in pitch
    thump, ph = [], 0.0
    for i in range(int(0.5 * RATE)):
        t = i / RATE
        ph += TAU * (95 * math.exp(-t * 6) + 38) / RATE
        thump.append(math.sin(ph) * math.exp(-t / 0.12))
    mix_into(out, thump, 0, 1.0)
    hit = lowpass(noise(0.3, rng), 2500)
    mix_into(out, [v * math.exp(-i / (0.04 * RATE)) for i, v in enumerate(hit)], 0, 0.9)
    clank = tone(420, 0.5, ((1, 1), (2.76, 0.6), (5.4, 0.3)), attack=0.001, decay=0.09)
    mix_into(out, clank, 0.005, 0.25)
    return fade_edges(normalise(out, 0.9))


def explosion(rng):
    out = silence(2.6)
    rumble = lowpass(lowpass(noise(2.6, rng), 220), 300)
    env = env_ad(len(rumble), 0.01, 0.6)
    mix_into(out, [a * b for a, b in zip(rumble, env)], 0, 6.0)
    crack = highpass(noise(0.15, rng), 800)
    mix_into(out, [v * math.exp(-i / (0.03 * RATE)) for i, v in enumerate(crack)], 0, 0.8)
    boom, ph = [], 0.0
    for i in range(int(1.0 * RATE)):
        t = i / RATE
        ph += TAU * (60 * math.exp(-t * 3) + 25) / RATE
        boom.append(math.sin(ph) * math.exp(-t / 0.3))
    mix_into(out, boom, 0, 0.9)
    return fade_edges(normalise(out, 0.95), 0.001, 0.2)


def footsteps(rng):
    # A few soldiers marching for one walk to or from the bus: soft thuds with
    # a gritty top, slightly loose in time, dying away at the end.
    seconds = 5.0
    out = silence(seconds)
    for k in range(int(seconds * 4)):
        for man in range(3):
            at = k * 0.25 + man * 0.03 + rng.uniform(0, 0.02)
            step = lowpass(noise(0.09, rng), 1200 + 400 * man)
            step = [v * math.exp(-i / (0.018 * RATE)) for i, v in enumerate(step)]
            mix_into(out, step, at, 0.6 - 0.12 * man)
    n = len(out)
    out = [v * min(1.0, (n - i) / (1.2 * RATE)) for i, v in enumerate(out)]
    return fade_edges(normalise(out, 0.5))


def motor(rng, hz, seconds, whine, clunk_at_end):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        ramp = min(1.0, t / 0.15, (seconds - t) / 0.2 if seconds - t < 0.2 else 1.0)
        f = hz * (0.8 + 0.2 * min(1.0, t / 0.3))
        v = sum(math.sin(TAU * f * k * t) / k for k in range(1, 6)) + 0.4 * math.sin(TAU * whine * t)
        out.append(v * max(0.0, ramp) * 0.4)
    out = [a + 0.15 * b for a, b in zip(out, lowpass(noise(seconds, rng), 1500))]
    if clunk_at_end:
        clunk = tone(140, 0.25, ((1, 1), (2.3, 0.5)), attack=0.001, decay=0.05)
        mix_into(out, clunk, seconds - 0.25, 0.8)
    return fade_edges(normalise(out, 0.6))


def car_loop(rng):
    # A passing car: a smoother, higher engine than the bus and tyre roar.
    eng = diesel(70, 1.0, rng, 0.1, ((1, 0.4), (2, 0.3), (4, 0.1)))
    roar = loop_filtered(noise(1.0, rng), lambda x: lowpass(highpass(x, 200), 1600))
    return normalise([0.6 * a + 0.7 * b for a, b in zip(eng, roar)], 0.6)


def ambience_loop(rng):
    seconds = 6.0
    wind = loop_filtered(noise(seconds, rng), lambda x: lowpass(x, 500))
    n = len(wind)
    swell = [0.6 + 0.4 * math.sin(TAU * i / n) * math.sin(TAU * 2 * i / n + 1) for i in range(n)]
    out = [a * b for a, b in zip(wind, swell)]
    # distant birds, wrapped so the loop joins
    for k in range(5):
        at = rng.uniform(0, seconds)
        f = rng.uniform(2500, 3800)
        chirp = [math.sin(TAU * (f + 900 * math.sin(TAU * 14 * i / RATE)) * i / RATE) *
                 math.exp(-i / (0.03 * RATE)) for i in range(int(0.12 * RATE))]
        mix_into(out, chirp, at, 0.08, wrap=True)
    return normalise(out, 0.45)


# ---------------------------------------------------------------- the interface

def bell(freq, seconds, decay):
    return tone(freq, seconds, ((1, 1.0), (2.0, 0.4), (3.01, 0.2), (4.2, 0.1)), attack=0.002, decay=decay)


def click(rng):
    c = [math.sin(TAU * 1800 * i / RATE) * math.exp(-i / (0.003 * RATE)) +
         0.3 * rng.uniform(-1, 1) * math.exp(-i / (0.001 * RATE)) for i in range(int(0.04 * RATE))]
    return fade_edges(normalise(c, 0.7), 0.0005, 0.005)


def count_tick(rng):
    return fade_edges(normalise(bell(midi(96), 0.12, 0.03), 0.5))


def coin(rng):
    out = silence(0.45)
    mix_into(out, bell(midi(83), 0.1, 0.05), 0.0, 0.6)
    mix_into(out, bell(midi(88), 0.38, 0.12), 0.07, 0.8)
    return fade_edges(normalise(out, 0.7))


def reward(rng):
    out = silence(1.2)
    for k, note in enumerate((84, 88, 91, 96)):
        mix_into(out, bell(midi(note), 0.8, 0.25), k * 0.09, 0.6)
    return fade_edges(normalise(out, 0.75))


def star(rng):
    out = silence(0.6)
    mix_into(out, bell(midi(91), 0.5, 0.12), 0, 0.7)
    mix_into(out, bell(midi(98), 0.4, 0.08), 0.04, 0.4)
    return fade_edges(normalise(out, 0.65))


def checkpoint(rng):
    out = silence(0.7)
    mix_into(out, bell(midi(81), 0.3, 0.1), 0, 0.7)
    mix_into(out, bell(midi(88), 0.6, 0.18), 0.12, 0.8)
    return fade_edges(normalise(out, 0.7))


def brass(freq, seconds, bright=6):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        a = min(1.0, t / 0.03) * (1.0 if t < seconds - 0.08 else max(0.0, (seconds - t) / 0.08))
        v = sum(math.sin(TAU * freq * k * t) / k for k in range(1, bright + 1))
        out.append(v * a)
    return out


def success(rng):
    out = silence(2.0)
    for at, note, d in ((0.0, 72, 0.16), (0.16, 76, 0.16), (0.32, 79, 0.16), (0.5, 84, 1.2)):
        mix_into(out, brass(midi(note), d), at, 0.5)
        mix_into(out, brass(midi(note - 12), d, 3), at, 0.25)
    mix_into(out, bell(midi(96), 1.2, 0.4), 0.5, 0.3)
    return fade_edges(normalise(lowpass(out, 5000), 0.8), 0.002, 0.3)


def failure(rng):
    out = silence(2.2)
    for k, note in enumerate((67, 66, 65)):
        mix_into(out, brass(midi(note), 0.4, 5), k * 0.45, 0.5)
    # the last note sags and wobbles
    n = int(0.9 * RATE)
    ph, last = 0.0, []
    for i in range(n):
        t = i / RATE
        f = midi(64) * (1 - 0.06 * t) * (1 + 0.015 * math.sin(TAU * 6 * t))
        ph += TAU * f / RATE
        a = min(1.0, t / 0.03) * max(0.0, 1 - t / 0.9)
        last.append(sum(math.sin(ph * k) / k for k in range(1, 6)) * a)
    mix_into(out, last, 1.35, 0.55)
    return fade_edges(normalise(lowpass(out, 3000), 0.8), 0.002, 0.2)


def voice_fallback(rng):
    out = silence(0.8)
    mix_into(out, bell(midi(79), 0.6, 0.2), 0, 0.6)
    mix_into(out, bell(midi(86), 0.6, 0.2), 0.15, 0.6)
    return fade_edges(normalise(out, 0.6))


# ---------------------------------------------------------------- music loops

def music(rng, bpm, bars, chords, lead, drums):
    """A loop of `bars` bars of 4/4: a pad on the chords, a bass on their roots, an
    arpeggio or lead line, and optional drums. Every note is wrapped round so
    the loop joins."""
    beat = 60.0 / bpm
    seconds = bars * 4 * beat
    out = silence(seconds)
    for bar, chord in enumerate(chords[:bars]):
        t0 = bar * 4 * beat
        for note in chord:
            pad = tone(midi(note), 4 * beat + 0.3, ((1, 1), (2, 0.3), (3, 0.1)), attack=0.15, decay=3.0, vibrato=0.002)
            mix_into(out, pad, t0, 0.12, wrap=True)
        root = chord[0] - 24
        for k in range(4):
            b = tone(midi(root), beat * 0.9, ((1, 1), (2, 0.5), (3, 0.2)), attack=0.005, decay=0.25)
            mix_into(out, b, t0 + k * beat, 0.35, wrap=True)
        for k in range(8):
            note = lead(bar, k, chord)
            if note:
                mix_into(out, bell(midi(note), beat, 0.18), t0 + k * beat / 2, 0.16, wrap=True)
        if drums:
            for k in range(4):
                kick, ph = [], 0.0
                for i in range(int(0.2 * RATE)):
                    t = i / RATE
                    ph += TAU * (110 * math.exp(-t * 25) + 45) / RATE
                    kick.append(math.sin(ph) * math.exp(-t / 0.07))
                mix_into(out, kick, t0 + k * beat, 0.55, wrap=True)
                for h in range(2):
                    hat = highpass(noise(0.05, rng), 6000)
                    hat = [v * math.exp(-i / (0.01 * RATE)) for i, v in enumerate(hat)]
                    mix_into(out, hat, t0 + k * beat + h * beat / 2 + beat / 4, 0.15, wrap=True)
                if k in (1, 3):
                    snare = lowpass(noise(0.15, rng), 4000)
                    snare = [v * math.exp(-i / (0.04 * RATE)) for i, v in enumerate(snare)]
                    mix_into(out, snare, t0 + k * beat, 0.3, wrap=True)
    return normalise(out, 0.6)


def menu_music(rng):
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]  # C Am F G
    def lead(bar, k, chord):
        pattern = (0, 1, 2, 1, 2, 1, 0, 2)
        return chord[pattern[k]] + 12
    return music(rng, 120, 4, chords, lead, drums=False)


def level_music(rng):
    chords = [(57, 60, 64), (53, 57, 60), (60, 64, 67), (55, 59, 62)]  # Am F C G
    def lead(bar, k, chord):
        return chord[(k * 2 + bar) % 3] + 12 if k % 2 == 0 or bar % 2 else None
    return music(rng, 124, 4, chords, lead, drums=True)


# ---------------------------------------------------------------- the list

CLIPS = {
    "vehicle/engine": engine_loop,
    "vehicle/idle": idle_loop,
    "vehicle/engine_start": engine_start,
    "vehicle/horn": horn_loop,
    "vehicle/indicator": indicator_loop,
    "vehicle/brake_hiss": brake_hiss,
    "vehicle/reverse_beep": reverse_beep,
    "sfx/crash": crash,
    "sfx/explosion": explosion,
    "sfx/footsteps": footsteps,
    "sfx/gate_motor": lambda rng: motor(rng, 95, 2.0, 620, True),
    "sfx/barrier_motor": lambda rng: motor(rng, 160, 1.2, 1100, True),
    "sfx/click": click,
    "sfx/count": count_tick,
    "sfx/coin": coin,
    "sfx/reward": reward,
    "sfx/star": star,
    "sfx/checkpoint": checkpoint,
    "sfx/success": success,
    "sfx/failure": failure,
    "traffic/car": car_loop,
    "music/ambience": ambience_loop,
    "music/menu": menu_music,
    "music/level": level_music,
    "voice/fallback": voice_fallback,
}


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(ROOT, "content", "audio"))
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    if args.list:
        print("\n".join(CLIPS))
        return
    for name, make in CLIPS.items():
        # One seed per clip, from its name, so clips do not shift when others change.
        rng = random.Random(sum((i + 1) * ord(c) for i, c in enumerate(name)))
        write_wav(os.path.join(args.out, name + ".wav"), make(rng))
    print("wrote %d clips to %s" % (len(CLIPS), args.out))


if __name__ == "__main__":
    main()
