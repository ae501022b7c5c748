# The example package as dist/example/ holds it for the package makers' walkthrough
# (scripts/dist/README.txt), made by ./release from its builds and by tests/e2e/build from
# the test builds, so that the walkthrough the test runs is the one the release ships.
#   dist_example DIR WIN-VORNEX WIN-ZUBREM LINUX-VORNEX LINUX-ZUBREM
#     DIR/example/VornExample.ini        the description (its documents beside it)
#     DIR/example/readme.txt, license.txt, setup.ini
#     DIR/example/package/               the files, BIN\vornex.exe and SYSTEM\zubrem.exe for Windows
#     DIR/example/linux/vornex, zubrem   the same two programs for Linux
dist_example() {
    local out=$1/example
    rm -rf "$out"
    mkdir -p "$out/linux" || return 1
    sed 's|^Readme=.*|Readme=readme.txt|; s|^License=.*|License=license.txt|' \
        setup/packages/VornExample.ini >"$out/VornExample.ini" || return 1
    cp demo/example/readme.txt demo/example/license.txt demo/example/setup.ini "$out/" &&
        cp -a demo/example/package "$out/package" &&
        mkdir -p "$out/package/BIN" "$out/package/SYSTEM" &&
        cp "$2" "$out/package/BIN/vornex.exe" && cp "$3" "$out/package/SYSTEM/zubrem.exe" &&
        cp "$4" "$out/linux/vornex" && cp "$5" "$out/linux/zubrem"
}
