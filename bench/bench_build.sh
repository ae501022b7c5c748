#!/usr/bin/env bash
# zipvol build against zipvol pack, and the start of a program that carries 100 MB against one
# with its volume beside it. A package of 100 MB of text-like files in 1,000 files:
#   - zipvol pack FOLDER OUT, zipvol build DESCRIPTION FOLDER OUT (volume beside) and zipvol
#     build --single-file, 5 rounds each, the order turning round by round; best and median,
#     and the ratio build/pack of the medians (goal: at most 1.1);
#   - the Linux setup program started with no input (it shows its window and, at the end of
#     the input, ends as a confirmed exit would), from the folder with setup.dat and as the
#     single file, 9 rounds each alternating; best and median, and the bytes each reads from
#     its own file and its volume before it ends (strace), which for the single file must not
#     grow with the payload.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
B=build/linux/bench/bench_zip
I=build/linux/bench/inflate_bench
Z=$PWD/build/linux/zipvol
S=$PWD/build/linux/setup/setup
ROUNDS=${BUILD_ROUNDS:-5}
STARTS=9
stats() {  # the best and the median of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
$I make-text-tree "$work/src" 1000 100
echo "package: $(du -sb "$work/src" | cut -f1) bytes in $(find "$work/src" -type f | wc -l) files"
# The description of a package like the one this zipvol packs for (one volume, the same
# password), so that pack and build do the same work on the volume.
PW=$(sed -n 's/.*ArchivePassword = "\([0-9]*\)".*/\1/p' install/ArchivePassword.h)
sed "s/^Password=.*/Password=$PW/" setup/packages/VornForZat.ini | grep -v '^Readme=\|^License=' >"$work/bench.ini"

: >"$work/pack.t"; : >"$work/build.t"; : >"$work/single.t"
for round in $(seq 1 $ROUNDS); do
    order="pack build single"
    case $((round % 3)) in 2) order="build single pack" ;; 0) order="single pack build" ;; esac
    for who in $order; do
        rm -rf "$work/out"
        sync
        case $who in
            pack) read -r t k < <($B run 1 "$Z" pack "$work/src" "$work/out") ;;
            build) read -r t k < <($B run 1 "$Z" build "$work/bench.ini" "$work/src" "$work/out" --platform linux --stub "$S") ;;
            single) read -r t k < <($B run 1 "$Z" build "$work/bench.ini" "$work/src" "$work/out" --platform linux --stub "$S" --single-file) ;;
        esac
        echo "$t" >>"$work/$who.t"
    done
done
read -r pb pm < <(stats <"$work/pack.t")
read -r bb bm < <(stats <"$work/build.t")
read -r sb sm < <(stats <"$work/single.t")
echo "  zipvol pack:                 best ${pb} s, median ${pm} s"
echo "  zipvol build (beside):       best ${bb} s, median ${bm} s"
echo "  zipvol build --single-file:  best ${sb} s, median ${sm} s"
awk -v p="$pm" -v b="$bm" -v s="$sm" 'BEGIN {
    printf "  ratio to pack (medians): build %.3f, build --single-file %.3f (goal: at most 1.1)\n", b / p, s / p }'

# The two forms of the same package, for the start.
"$Z" build "$work/bench.ini" "$work/src" "$work/beside" --platform linux --stub "$S" >/dev/null
"$Z" build "$work/bench.ini" "$work/src" "$work/single" --platform linux --stub "$S" --single-file >/dev/null
echo "  single file: $(stat -c %s "$work/single/setup") bytes; beside: setup $(stat -c %s "$work/beside/setup") bytes, setup.dat $(stat -c %s "$work/beside/setup.dat") bytes"
# Left before the run, the program ends with exit status 1: the start's own success.
cat >"$work/start.sh" <<EOF
#!/bin/sh
HOME=$work/home "\$1" </dev/null >/dev/null
[ \$? -eq 1 ]
EOF
chmod +x "$work/start.sh"
mkdir -p "$work/home"
: >"$work/beside.t"; : >"$work/single-start.t"
for round in $(seq 1 $STARTS); do
    for who in beside single; do
        if [ $((round % 2)) -eq 0 ]; then who=$([ $who = beside ] && echo single || echo beside); fi
        read -r t k < <($B run 1 "$work/start.sh" "$work/$who/setup")
        [ $who = single ] && echo "$t" >>"$work/single-start.t" || echo "$t" >>"$work/beside.t"
    done
done
read -r eb em < <(stats <"$work/beside.t")
read -r gb gm < <(stats <"$work/single-start.t")
echo "  start with setup.dat beside: best ${eb} s, median ${em} s"
echo "  start as the single file:    best ${gb} s, median ${gm} s"
if command -v strace >/dev/null; then
    # Bytes read from the program's own file and from setup.dat, by read and pread.
    readbytes() {
        HOME=$work/home strace -f -y -e trace=read,pread64 -o "$work/strace.out" "$1" </dev/null >/dev/null 2>&1 || true
        grep -E "<[^>]*/($2)>" "$work/strace.out" | sed -n 's/.*= \([0-9][0-9]*\)$/\1/p' | awk '{ s += $1 } END { print s + 0 }'
    }
    echo "  read at start: beside $(readbytes "$work/beside/setup" 'setup|setup\.dat') bytes of setup and setup.dat;" \
        "single file $(readbytes "$work/single/setup" 'setup') bytes of its $(stat -c %s "$work/single/setup")"
fi
