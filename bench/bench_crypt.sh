#!/usr/bin/env bash
# The traditional decryption of the reader against the plain one-byte-at-a-time loop (its
# reference in bench/KernelBench.cpp): 8 MB from the same keys in 16,000-byte calls, medians
# of 15 interleaved rounds, the outputs compared.
# Both builds: x86_64 (linux, -O3) and i686 (linux-i686, as the Windows product is compiled:
# -Os, no SSE2 but where a function asks for it).
set -eu
cd "$(dirname "$0")/.."
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for build in linux linux-i686; do
    echo "$build build:"
    build/$build/bench/kernel_bench crypt
done
