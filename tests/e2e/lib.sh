# What every end-to-end script shares: its scratch folder, and the checks and their count.
# A check is the work between two calls of ok: fail marks it failed (and may be called
# several times), ok TEXT closes it, saying TEXT when nothing failed in it. e2e_finish
# closes a check left open by a failure, prints "NAME: N passed, N failed", adds the counts to
# the file $E2E_RESULTS when that is set (./test sums them up) and gives the exit status; a
# script that ran no check has failed.
#   . tests/e2e/lib.sh; e2e_begin NAME       from the repository's folder
#   ROOT the repository, WORK a scratch folder removed at exit

e2e_begin() {
    E2E_NAME=$1
    ROOT=$PWD
    E2E_PASSED=0 E2E_FAILED=0 E2E_FAILS=0 E2E_FAILS_SEEN=0
    WORK=$(mktemp -d)
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    declare -F wine_stop >/dev/null && wine_stop
    rm -rf "$WORK"
}

fail() {
    echo "$E2E_NAME: FAILED: $*" >&2
    E2E_FAILS=$((E2E_FAILS + 1))
}

ok() {
    if [ $E2E_FAILS -gt $E2E_FAILS_SEEN ]; then
        echo "$E2E_NAME: FAILED check: $*" >&2
        E2E_FAILED=$((E2E_FAILED + 1))
    else
        echo "$E2E_NAME: $*"
        E2E_PASSED=$((E2E_PASSED + 1))
    fi
    E2E_FAILS_SEEN=$E2E_FAILS
}

# expect NAME FILE TEXT: the output FILE holds TEXT.
expect() { grep -qF -- "$3" "$2" || { fail "$1: no \"$3\""; sed 's/^/    /' "$2" | tail -25 >&2; }; }

e2e_finish() {
    if [ $E2E_FAILS -gt $E2E_FAILS_SEEN ]; then
        E2E_FAILED=$((E2E_FAILED + 1))
        E2E_FAILS_SEEN=$E2E_FAILS
    fi
    if [ $((E2E_PASSED + E2E_FAILED)) -eq 0 ]; then
        echo "$E2E_NAME: FAILED: no check ran" >&2
        E2E_FAILED=1
    fi
    echo "$E2E_NAME: $E2E_PASSED passed, $E2E_FAILED failed"
    [ -n "${E2E_RESULTS:-}" ] && echo "$E2E_NAME $E2E_PASSED $E2E_FAILED" >>"$E2E_RESULTS"
    [ $E2E_FAILED -eq 0 ]
}

# A Linux path as the system names it.
winpath() { local p=${1//\//\\}; printf '%s' "$p"; }

# tree DIR: every file with its checksum, and every folder, relative and sorted.
tree() {
    (cd "$1" && find . -mindepth 1 -type d -printf 'd %p\n' &&
        find . -type f -print0 | xargs -0 -r sha256sum | sed 's/^\([0-9a-f]*\)  \(.*\)$/f \2 \1/') | sort
}
