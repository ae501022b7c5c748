#!/usr/bin/env bash
# The whole installation as users run it: the i686 setup.exe of the win32 preset (MinSizeRel,
# as shipped), made for the payload by `zipvol build` (its volume beside it), run under
# 32-bit Wine as `setup.exe /VERYSILENT /DIR= /LOG=`, against installers of the same payload
# made by makensis (non-solid zlib, and solid LZMA) run as `installer.exe /S /D=`.
# Two payloads, made here from a fixed seed (bench/make_payload.py): about 200 MB in about 2,000
# files, half the bytes text-like and half incompressible, in a few folders; and 1,000 files of
# 1 to 4 KB. Each installer installs each payload into a removed target (fresh) and then again
# over that installation (over); ROUNDS rounds (7), interleaved, each round starting with the
# next installer; the median of each. Every run must end with status 0 and leave exactly the
# payload (compared file by file; ours adds only its UNINST log folder), or nothing is reported.
# One prefix, one display and one wineserver for all runs: the wineserver is started
# persistent before the rounds and one untimed run of each installer precedes them, so no run
# pays the server's or the prefix's start; every run pays the start of its own Wine process.
# Processor time: the installer's process (user, system) from GNU time, and the wineserver's
# (user+system) from /proc before and after the run. Then system calls: strace -f -c of one
# run of ours and of NSIS zlib on the small files (fresh and over), and of the wineserver in
# that run, per placed file.
#   ROUNDS=3 BIG_FILES=200 BIG_MB=20 SMALL_FILES=100 bench/bench_nsis.sh   a quick run
#   PAYLOADS=small bench/bench_nsis.sh   the small files only (the system calls are counted on them)
set -eu
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/wine.sh
need_packages build tests windows wine bench
ROUNDS=${ROUNDS:-7}
BIG_FILES=${BIG_FILES:-2000}
BIG_MB=${BIG_MB:-200}
SMALL_FILES=${SMALL_FILES:-1000}
PAYLOADS=${PAYLOADS:-big small}
for p in $PAYLOADS; do
    case $p in big | small) ;; *) echo "PAYLOADS: big, small or both, not $p" >&2; exit 2 ;; esac
done

# The product as shipped (no tests in this tree), and zipvol to build it for each payload.
cmake --preset win32 -B build/bench-win32 -DSETUP_TESTS=OFF >/dev/null
cmake --build build/bench-win32 -j"$(nproc)" --target setup >/dev/null
cmake --preset linux >/dev/null && cmake --build --preset linux -j"$(nproc)" --target zipvol >/dev/null
ZIPVOL=$PWD/build/linux/zipvol
work=$(mktemp -d)
# Stripped, as ./release ships it.
STUB=$work/setup.exe
i686-w64-mingw32-strip -o "$STUB" build/bench-win32/setup/setup.exe
wine_env "$PWD/build/bench-wine"
# Wine runs with the Russian locale (code page 1251); this script's numbers are C's.
WINE_LOCALE=$LC_ALL
export LC_ALL=C LANG=C
wine() { LC_ALL=$WINE_LOCALE LANG=$WINE_LOCALE "$@"; }
# The target and the run logs inside the prefix's C: drive.
TARGET_WIN='C:\nsisbench\target'
TARGET=$WINEPREFIX/drive_c/nsisbench/target
LOGS=$WINEPREFIX/drive_c/nsisbench
WINE_OWNER=1
cleanup() {
    [ -z "${strace_pid:-}" ] || kill "$strace_pid" 2>/dev/null || true
    wine_stop
    rm -rf "$work" "$LOGS"
}
trap cleanup EXIT
wine_prefix
wine_display
# A window that is hidden costs no wait even where the window manager is missing.
wine "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$WINESERVER" -w
LC_ALL=$WINE_LOCALE LANG=$WINE_LOCALE "$WINESERVER" -p -f >/dev/null 2>&1 &
WSPID=$!
TICK=$(getconf CLK_TCK)
sleep 1
case $(cat "/proc/$WSPID/comm") in wineserver*) ;; *) echo "no wineserver as process $WSPID" >&2; exit 1 ;; esac
ws_ticks() { awk '{ print $14 + $15 }' "/proc/$WSPID/stat"; }

echo "machine: $(uname -m), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $("$WINE" --version), makensis $(makensis -VERSION)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"

# The payloads, their installers.
[[ " $PAYLOADS " == *" big "* ]] && python3 bench/make_payload.py mixed "$work/src-big" "$BIG_FILES" "$BIG_MB"
python3 bench/make_payload.py small "$work/src-small" "$SMALL_FILES"
cat >"$work/bench.ini" <<'EOF'
[Package]
ProductName=Bench Package
Version=1.0
ProductNoun=пакет
ProductNounGenitive=пакета
LogFileName=benchpkg.log
GroupSubdir=\Bench Package
Password=52816093471285039671

[Window]
ApplicationTitle=Bench Package Install
WindowCaption=Bench Package Install - Программа установки
DefaultFolderTail=\Bench Package

[Uninstall]
UninstallTitle=Удаление Bench Package
UninstallQuestion=Удалить Bench Package?
UninstallDoneMessage=Bench Package удален.
UninstallPartialMessage=Bench Package удален, за исключением следующих файлов:
EOF
# The small files always: the untimed first runs and the system calls use them.
for p in $(printf '%s\n' $PAYLOADS small | sort -u); do
    "$ZIPVOL" build "$work/bench.ini" "$work/src-$p" "$work/ours-$p" --platform windows --stub "$STUB" >/dev/null
    for c in zlib lzma; do
        solid=""
        [ $c = lzma ] && solid=/SOLID
        cat >"$work/$c-$p.nsi" <<EOF
Unicode true
SetCompressor $solid $c
Name "Bench Package"
OutFile "$work/nsis-$c-$p.exe"
InstallDir "C:\\Bench Package"
RequestExecutionLevel user
Page directory
Page instfiles
Section
  SetOutPath "\$INSTDIR"
  File /r "$work/src-$p/*"
SectionEnd
EOF
        makensis -V1 "$work/$c-$p.nsi" >/dev/null
    done
    files=$(find "$work/src-$p" -type f | wc -l)
    echo "payload $p: $files files, $(du -sb "$work/src-$p" | cut -f1) bytes; ours $(stat -c %s "$work/ours-$p/setup.exe") + $(stat -c %s "$work/ours-$p/setup.dat") bytes (setup.exe + setup.dat), NSIS zlib $(stat -c %s "$work/nsis-zlib-$p.exe"), NSIS solid LZMA $(stat -c %s "$work/nsis-lzma-$p.exe")"
done

# command WHO PAYLOAD: the installation as the installer is run unattended.
command_of() {
    case $1 in
        ours) echo "$work/ours-$2/setup.exe" /VERYSILENT "/DIR=$TARGET_WIN" "/LOG=C:\\nsisbench\\run.log" ;;
        *) echo "$work/nsis-$1-$2.exe" /S "/D=$TARGET_WIN" ;;
    esac
}
# check WHO PAYLOAD WHAT: the run ended well and the target is the payload, file for file.
check() {
    local rc=$4 extra
    if [ "$rc" -ne 0 ]; then
        echo "  $1 $2 $3: exit status $rc; nothing measured" >&2
        exit 1
    fi
    if [ $1 = ours ] && ! iconv -f UTF-8 -t UTF-8 "$LOGS/run.log" | grep -q 'Код завершения: 0'; then
        echo "  $1 $2 $3: the run log does not say the installation was done; nothing measured" >&2
        exit 1
    fi
    extra=""
    [ $1 = ours ] && extra="Only in $TARGET: UNINST"
    if ! LC_ALL=C diff -rq "$work/src-$2" "$TARGET" >"$work/diff" 2>&1; then
        if grep -vxF "$extra" "$work/diff" >&2; then
            echo "  $1 $2 $3: the installed tree differs from the payload; nothing measured" >&2
            exit 1
        fi
    fi
    rm -f "$LOGS/run.log"
}
# run WHO PAYLOAD WHAT: one timed installation; WHAT fresh removes the target first.
run() {
    local w0 w1 rc=0
    [ "$3" = fresh ] && rm -rf "$TARGET"
    mkdir -p "$LOGS"
    sync
    w0=$(ws_ticks)
    # shellcheck disable=SC2046
    wine /usr/bin/time -f '%e %U %S' -o "$work/time" "$WINE" $(command_of "$1" "$2") </dev/null >/dev/null 2>&1 || rc=$?
    w1=$(ws_ticks)
    check "$1" "$2" "$3" "$rc"
    echo "$(cat "$work/time") $(awk -v a="$w0" -v b="$w1" -v t="$TICK" 'BEGIN { print (b - a) / t }')" >>"$work/$2-$3-$1.t"
}
WHO=(ours zlib lzma)
# Untimed: each installer once, so the prefix's services run and the programs are read.
for who in "${WHO[@]}"; do run "$who" small fresh; done
rm -f "$work"/*.t
for round in $(seq 1 "$ROUNDS"); do
    for p in $PAYLOADS; do
        for ((i = 0; i < ${#WHO[@]}; i++)); do
            who=${WHO[$(((i + round - 1) % ${#WHO[@]}))]}
            run "$who" "$p" fresh
            run "$who" "$p" over
        done
    done
done

# median FILE COLUMN
median() {
    awk -v c="$2" '{ print $c }' "$1" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "medians of $ROUNDS interleaved rounds, seconds of wall time (the last column: the ratio of the medians):"
printf '  %-34s %8s %10s %16s %16s\n' payload ours "NSIS zlib" "NSIS solid LZMA" "ours / NSIS zlib"
for p in $PAYLOADS; do
    for m in fresh over; do
        case $p-$m in
            big-fresh) label="$BIG_MB MB, $(find "$work/src-big" -type f | wc -l) files, fresh" ;;
            big-over) label="  the same again over itself" ;;
            small-fresh) label="$SMALL_FILES files of 1-4 KB, fresh" ;;
            small-over) label="  the same again over itself" ;;
        esac
        o=$(median "$work/$p-$m-ours.t" 1)
        z=$(median "$work/$p-$m-zlib.t" 1)
        l=$(median "$work/$p-$m-lzma.t" 1)
        printf '  %-34s %8s %10s %16s %16s\n' "$label" "$o" "$z" "$l" "$(awk -v a="$o" -v b="$z" 'BEGIN { printf "%.2f", a / b }')"
    done
done
echo "processor time, medians in seconds: the installer's user / system, the wineserver's user+system"
printf '  %-34s %18s %18s %18s\n' payload ours "NSIS zlib" "NSIS solid LZMA"
for p in $PAYLOADS; do
    for m in fresh over; do
        line=""
        for who in "${WHO[@]}"; do
            f=$work/$p-$m-$who.t
            line="$line $(printf '%18s' "$(median "$f" 2) / $(median "$f" 3) / $(median "$f" 4)")"
        done
        printf '  %-34s%s\n' "$p, $m" "$line"
    done
done

# System calls: ours and NSIS zlib under strace -f -c (the installer's process and any it
# starts), with the wineserver's own calls in that run counted by a second strace attached
# to it; fresh and over the installation the same installer made just before. The small
# files, and a payload of one file: the difference, divided by the files added, is the cost
# of a placed file without the program's start and end.
mkdir -p "$work/src-one/d0"
head -c 2048 "$(find "$work/src-small" -type f -name '*.txt' | sort | head -1)" >"$work/src-one/d0/one.txt"
"$ZIPVOL" build "$work/bench.ini" "$work/src-one" "$work/ours-one" --platform windows --stub "$STUB" >/dev/null
sed "s|src-small|src-one|; s|nsis-zlib-small|nsis-zlib-one|" "$work/zlib-small.nsi" >"$work/zlib-one.nsi"
makensis -V1 "$work/zlib-one.nsi" >/dev/null
# traced WHO PAYLOAD WHAT: one run under strace; WHO.PAYLOAD.WHAT.calls and .ws hold the
# calls by name ("count name" lines, the tables of each mode summed).
traced() {
    local rc=0 f=$work/$1.$2.$3
    [ "$3" = fresh ] && rm -rf "$TARGET"
    mkdir -p "$LOGS"
    sync
    strace -c -p "$WSPID" -o "$f.wsraw" 2>/dev/null &
    strace_pid=$!
    sleep 0.5
    # shellcheck disable=SC2046
    wine strace -f -c -o "$f.raw" "$WINE" $(command_of "$1" "$2") </dev/null >/dev/null 2>&1 || rc=$?
    kill -INT "$strace_pid"
    wait "$strace_pid" || true
    strace_pid=""
    check "$1" "$2" "$3 (strace)" "$rc"
    # strace -c's columns: % time, seconds, usecs/call, calls, [errors,] name.
    for t in raw wsraw; do
        awk '/^ *[0-9.,]+ +[0-9.,]+ +[0-9]+ +[0-9]+/ && $NF != "total" { n[$NF] += $4 } END { for (k in n) print n[k], k }' "$f.$t" |
            sort -k2 >"$f.${t%raw}calls"
    done
}
files=$(find "$work/src-small" -type f | wc -l)
for who in ours zlib; do
    for p in small one; do
        traced $who $p fresh
        traced $who $p over
    done
done
sum() { awk '{ n += $1 } END { print n + 0 }' "$1"; }
echo "system calls (strace): of the installer's processes and of the wineserver, in a run of $files files of 1-4 KB and of one file; per placed file = the difference / $((files - 1))"
for m in fresh over; do
    for who in ours zlib; do
        a=$work/$who.small.$m b=$work/$who.one.$m
        printf '  %-5s %-9s installer %7d calls (one file: %6d), %6.1f per placed file; wineserver %7d (one file: %6d), %6.1f per placed file\n' \
            "$m" "$([ $who = ours ] && echo ours || echo "NSIS zlib")" "$(sum "$a.calls")" "$(sum "$b.calls")" \
            "$(awk -v a="$(sum "$a.calls")" -v b="$(sum "$b.calls")" -v n="$((files - 1))" 'BEGIN { print (a - b) / n }')" \
            "$(sum "$a.wscalls")" "$(sum "$b.wscalls")" \
            "$(awk -v a="$(sum "$a.wscalls")" -v b="$(sum "$b.wscalls")" -v n="$((files - 1))" 'BEGIN { print (a - b) / n }')"
        # The calls by name per placed file, the largest first.
        echo "        per placed file: $(join -1 2 -2 2 -a 1 -e 0 -o 0,1.1,2.1 "$a.calls" "$b.calls" |
            awk -v n="$((files - 1))" '{ print ($2 - $3) / n, $1 }' | sort -rg | head -10 | awk '{ printf "%s %.1f; ", $2, $1 }')"
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
