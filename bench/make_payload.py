#!/usr/bin/env python3
"""Payloads for the installer benchmarks, the same bytes on every machine (seeded, no network).

  make_payload.py mixed DIR FILES MB   about MB megabytes in about FILES files in a few folders:
                                       text-like files (documents, sources, settings) and
                                       binary ones (random bytes: already compressed media,
                                       packed libraries), about half the bytes each
  make_payload.py small DIR FILES      FILES files of 1 to 4 KB, text-like and binary, in a few folders
"""
import os
import random
import sys

SEED = 17


def vocabulary(rng):
    onsets = ["", "b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t", "v", "w",
              "br", "ch", "st", "tr", "pl", "sh", "th"]
    nuclei = ["a", "e", "i", "o", "u", "ai", "ea", "ou", "io"]
    codas = ["", "", "n", "r", "s", "t", "l", "nd", "st", "ng"]
    words = set()
    while len(words) < 6000:
        words.add("".join(rng.choice(onsets) + rng.choice(nuclei) + rng.choice(codas)
                          for _ in range(rng.choice((1, 1, 2, 2, 3)))))
    words = sorted(words)
    rng.shuffle(words)
    # Zipf weights, punctuation and line ends among the words, as prose has them.
    tokens = words + [",", ".", "\r\n", "\r\n\r\n"]
    weights = [1.0 / (i + 1) for i in range(len(words))] + [0.9, 0.7, 1.1, 0.08]
    cum, total = [], 0.0
    for w in weights:
        total += w
        cum.append(total)
    return tokens, cum


def text(rng, tokens, cum, size):
    out = []
    n = 0
    while n < size:
        chunk = " ".join(rng.choices(tokens, cum_weights=cum, k=max(64, (size - n) // 5)))
        out.append(chunk)
        n += len(chunk)
    return "".join(out).encode("ascii")[:size]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mixed(root, files, mb):
    rng = random.Random(SEED)
    tokens, cum = vocabulary(rng)
    kinds = [  # folder, extension, text-like, share of the files
        ("docs", ".txt", True, 0.25), ("src", ".cpp", True, 0.20), ("config", ".ini", True, 0.05),
        ("bin", ".dll", False, 0.15), ("media", ".jpg", False, 0.20), ("data", ".pak", False, 0.15)]
    # Sizes spread over three orders of magnitude (log-uniform), then scaled to the total.
    plan = []
    for i in range(files):
        k = rng.choices(kinds, weights=[s for *_, s in kinds])[0]
        plan.append((k, 10 ** rng.uniform(3, 6)))
    # Text and binary each about half of the bytes.
    total = mb * 1_000_000
    for is_text in (True, False):
        part = [i for i, (k, _) in enumerate(plan) if k[2] == is_text]
        s = sum(plan[i][1] for i in part)
        for i in part:
            plan[i] = (plan[i][0], max(1, int(plan[i][1] * total / 2 / s)))
    for i, ((folder, ext, is_text, _), size) in enumerate(plan):
        sub = "" if i % 3 else "/sub%d" % (i % 4)
        path = os.path.join(root, folder + sub, "f%04d%s" % (i, ext))
        write(path, text(rng, tokens, cum, size) if is_text else rng.randbytes(size))


def small(root, files):
    rng = random.Random(SEED + 1)
    tokens, cum = vocabulary(rng)
    for i in range(files):
        size = rng.randint(1024, 4096)
        is_text = rng.random() < 0.6
        path = os.path.join(root, "d%d" % (i % 8), "s%04d%s" % (i, ".txt" if is_text else ".bin"))
        write(path, text(rng, tokens, cum, size) if is_text else rng.randbytes(size))


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "mixed":
        mixed(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "small":
        small(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
