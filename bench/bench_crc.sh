#!/usr/bin/env bash
# CRC-32 of the archive reader (carry-less multiplication where the processor has it, else
# tables) against zlib's and libdeflate's crc32 on 64 KiB, 16,000-byte (the extraction's
# output buffer) and small buffers: medians of 15 interleaved rounds of about 32 MB each.
# Both builds: x86_64 (linux, -O3) and i686 (linux-i686, as the Windows product is compiled:
# -Os, no SSE2 but where a function asks for it).
set -eu
cd "$(dirname "$0")/.."
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for build in linux linux-i686; do
    echo "$build build:"
    build/$build/bench/kernel_bench crc
done
