# The Debian packages this project needs, and their installation; sourced by ./test, ./run and
# ./release (and bench/run), so that each installs what it needs the same way.
#   need_packages SET...   installs the missing packages of the sets named when run as root
#                          (else names them and fails); a package of another architecture
#                          (wine32:i386) adds that architecture to dpkg first; the set wine
#                          also makes the locale ru_RU.UTF-8, from which Wine takes its code
#                          pages 1251 and 866.

# The native configuration includes the tests (googletest) and the benchmarks (libdeflate).
PACKAGES_build="cmake ninja-build g++ googletest zlib1g-dev libdeflate-dev"
# The archive tests compare the reader with the archives and the extraction of its peers:
# Info-ZIP, 7-Zip, bsdtar (libarchive), Python's zipfile and jar.
PACKAGES_tests="clang libclang-rt-14-dev zip unzip liblnk-utils file p7zip-full libarchive-tools python3 openjdk-17-jdk-headless"
PACKAGES_windows="g++-mingw-w64-i686"
# zlib for the Windows zipvol's Deflate and the Windows tests, linked in whole (the programs
# need no DLL of ours); without it the Windows zipvol stores only.
PACKAGES_windows_zlib="libz-mingw-w64-dev"
# The i686 product runs under the 32-bit loader (wine32:i386) in a WoW64 prefix, which wine64
# beside it makes; Xvfb is its display, openbox the window manager on it (scripts/wine.sh).
PACKAGES_wine="wine wine64 wine32:i386 xvfb openbox x11-utils xdotool imagemagick locales"
# Authenticode signatures: ./release --sign, and the test that signs with a throw-away
# certificate (tests/e2e/release).
PACKAGES_sign="osslsigncode openssl"
# The benchmarks' peers and measuring tools (bench/run): 7z beside unzip, GNU time for peak
# memory; the i686 build of the decoders' benchmarks (cmake/linux-i686.cmake), g++ -m32 with
# the i386 zlib and libdeflate as peers; makensis for the installers bench_nsis sets against
# setup.exe under Wine (with the sets windows and wine), strace for its system-call counts.
PACKAGES_bench="p7zip-full time gcc-multilib g++-multilib zlib1g-dev:i386 libdeflate-dev:i386 nsis strace"

need_packages() {
    local set p missing=() list wine=0
    for set in "$@"; do
        list=PACKAGES_$set
        [ "$set" = wine ] && wine=1
        for p in ${!list}; do
            dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
        done
    done
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" != 0 ]; then
            echo "missing packages (run as root to install them): ${missing[*]}" >&2
            return 1
        fi
        echo "installing: ${missing[*]}"
        for p in "${missing[@]}"; do
            case "$p" in
                *:*) dpkg --print-foreign-architectures | grep -qx "${p#*:}" ||
                        dpkg --add-architecture "${p#*:}" || return 1 ;;
            esac
        done
        DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
            return 1
    fi
    [ $wine -eq 1 ] || return 0
    if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
        if [ "$(id -u)" = 0 ]; then
            sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
            grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
            locale-gen >/dev/null
        else
            echo "the locale ru_RU.UTF-8 is missing (run as root to generate it)" >&2
            return 1
        fi
    fi
}
