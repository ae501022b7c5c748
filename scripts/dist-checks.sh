# What a package maker relies on in the Windows programs of dist/, checked on the files
# themselves; sourced by ./release and by tests/e2e/release (which also feeds it bad files).
#   check_windows_program FILE NAME [LIMIT]   calls problem TEXT for every fault of the stripped
#                                            GUI program FILE, shown as NAME: a 32-bit GUI
#                                            program for Windows Vista or later, aware of
#                                            terminal servers, with ASLR and DEP, importing at
#                                            its start only kernel32, advapi32 and msvcrt, with
#                                            its manifest, version and the full icon (16, 24,
#                                            32, 48 and 256 pixels, 32 bits), no debug
#                                            sections, and at most LIMIT bytes when given
#   check_imports FILE NAME ALLOWED...        calls problem for every DLL FILE imports that is
#                                            not among the ALLOWED (lower case)
#   pe_icon_sizes FILE                        the pixel sizes of FILE's first icon group
# The caller defines problem. objdump and windres of MinGW (i686) read the files; their
# headings are matched in the C locale (objdump says "Имя DLL:" under ru_RU).

# setup.exe at most 400 KB (400 x 1024 bytes): what a download of it costs, before its data.
SETUP_SIZE_LIMIT=409600
# The images of the icon: the shell's small and large icons at 100 % to 300 %.
ICON_SIZES="16 24 32 48 256"

check_imports() {
    local file=$1 name=$2 dll
    shift 2
    for dll in $(LC_ALL=C i686-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        case " $* " in
            *" ${dll,,} "*) ;;
            *) problem "$name imports $dll" ;;
        esac
    done
}

pe_icon_sizes() {
    local rc size sizes=""
    rc=$(i686-w64-mingw32-windres -i "$1" -O rc 2>/dev/null) || return 1
    # The first group: each element's width as an octal escape, 0 standing for 256.
    for size in $(printf '%s\n' "$rc" | sed -n '/RT_GROUP_ICON/,/^END/p' |
        sed -n 's/^ *"\\\([0-7][0-7][0-7]\)\\[0-7][0-7][0-7]\\[0-7][0-7][0-7]\\[0-7][0-7][0-7]", 1, 32,.*/\1/p'); do
        size=$((8#$size))
        [ $size -eq 0 ] && size=256
        sizes="$sizes $size"
    done
    echo "${sizes# }"
}

check_windows_program() {
    local file=$1 name=$2 limit=${3:-} headers resources type sizes bytes
    [ -f "$file" ] || { problem "$name is missing"; return; }
    file -b "$file" | grep -q '^PE32 executable (GUI) Intel 80386' ||
        problem "$name is not a 32-bit GUI program: $(file -b "$file")"
    headers=$(LC_ALL=C i686-w64-mingw32-objdump -p "$file" 2>/dev/null)
    # setup.exe runs elevated from a downloads folder, and zubrem.exe shares its entry: at
    # their start they import only DLLs that Windows takes from its system folder and that
    # pull in no other DLL (the rest they load on demand from there:
    # platform/ui/win32/entry/DelayedImports.inc).
    check_imports "$file" "$name (list its functions in DelayedImports.inc)" kernel32.dll advapi32.dll msvcrt.dll
    [ "$(sed -n 's/^MajorSubsystemVersion\s*//p' <<<"$headers")" -ge 6 ] 2>/dev/null ||
        problem "$name: subsystem version $(sed -n 's/^MajorSubsystemVersion\s*//p' <<<"$headers").$(sed -n 's/^MinorSubsystemVersion\s*//p' <<<"$headers"), 6.0 or later expected"
    for flag in TERMINAL_SERVICE_AWARE DYNAMIC_BASE NX_COMPAT; do
        grep -qx "\s*$flag" <<<"$headers" || problem "$name: the PE header lacks $flag"
    done
    # Icon (3), icon group (14), version (16) and manifest (24): objdump lists the type
    # table's entries three blanks in, their names and languages deeper.
    resources=$(sed -n 's/^[0-9a-f]\{3\}   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' <<<"$headers" | tr '\n' ' ')
    for type in 3:icon e:icon-group 10:version 18:manifest; do
        case " $resources " in *" ${type%%:*} "*) ;; *) problem "$name has no ${type#*:} resource" ;; esac
    done
    sizes=$(pe_icon_sizes "$file")
    [ "$sizes" = "$ICON_SIZES" ] || problem "$name: its icon holds ${sizes:-no} 32-bit images, $ICON_SIZES expected"
    LC_ALL=C i686-w64-mingw32-objdump -h "$file" | grep -q ' \.debug' && problem "$name still has debug sections"
    if [ -n "$limit" ]; then
        bytes=$(stat -c %s "$file")
        [ "$bytes" -le "$limit" ] || problem "$name: $bytes bytes, more than the limit of $limit"
    fi
}
