#!/usr/bin/env bash
# The traditional decryption of the reader against the plain one-byte-at-a-time loop (its
# reference in bench/KernelBench.cpp): 8 MB from the same keys in 16,000-byte calls, medians
# of 15 interleaved rounds, the outputs compared.
set -eu
cd "$(dirname "$0")/.."
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
build/linux/bench/kernel_bench crypt
