#!/usr/bin/env bash
# --version (-v), --help (-h) and --help-all answer on standard output and end with 0, with no
# display to start a panel on; the first of them wins, other arguments are ignored; the help
# speaks the desktop's language, in Qt's own words for the parser's parts and Qt's options (Italian,
# German, or English where there is no translation), as does the start-up error of a panel without
# a display.
# Usage: command_line.sh PROGRAM VERSION
set -euo pipefail
program=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

check() {
    local expected=$1; shift
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" > "$out" 2> "$err" || status=$?
    [[ $status -eq 0 ]] || fail "glimo $*: exit status $status, standard error: $(cat "$err")"
    [[ ! -s $err ]] || fail "glimo $*: wrote to standard error: $(cat "$err")"
    case $expected in
    version) [[ $(cat "$out") == "glimo $version" ]] || fail "glimo $*: printed '$(cat "$out")'" ;;
    help) head -1 "$out" | grep -qx 'Usage: .*glimo \[options\]' \
              && grep -qxE -- '  -v, --version +Displays version information\.' "$out" \
              || fail "glimo $*: printed '$(cat "$out")'" ;;
    help-it) head -1 "$out" | grep -qx 'Utilizzo: .*glimo \[opzioni\]' \
              && grep -qx 'Opzioni:' "$out" \
              && grep -q '^Mostra un piccolo pannello' "$out" \
              && grep -qx -- '  -v, --version  Mostra le informazioni sulla versione.' "$out" \
              || fail "glimo $*: printed '$(cat "$out")'" ;;
    help-de) head -1 "$out" | grep -qx 'Aufruf: .*glimo \[Optionen\]' \
              && grep -qx 'Optionen:' "$out" \
              && grep -q '^Zeigt ein kleines Fenster' "$out" \
              && grep -qx -- '  -v, --version  Zeigt Versionsinformation an.' "$out" \
              || fail "glimo $*: printed '$(cat "$out")'" ;;
    esac
    echo "glimo $*: $expected, exit 0"
}

check version --version
check help --help
check version -v
check help -h
check help --help-all
check version -x unknown --version
check help --help --version
check version --version --help
LC_ALL= LC_MESSAGES= LANGUAGE= LANG=it_IT.UTF-8 check help-it --help
# A locale that is not UTF-8 makes Qt complain on standard error; the answers stay clean.
LC_ALL=C LANG=C check version --version
LC_ALL=C LANG=C check help --help
LC_ALL= LC_MESSAGES= LANGUAGE= LANG=de_AT.UTF-8 check help-de --help
LC_ALL= LC_MESSAGES= LANGUAGE= LANG=eo.UTF-8 check help --help

# Anything else still starts the panel, which here has no display and says so.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --versions > "$out" 2> "$err" || status=$?
[[ $status -eq 1 && ! -s $out ]] || fail "glimo --versions: exit status $status, printed '$(cat "$out")'"
echo "glimo --versions: ignored, start-up error without a display"
# That error in the desktop's language.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=de_DE.UTF-8 QT_QPA_PLATFORM=xcb "$program" \
    > "$out" 2> "$err" || status=$?
[[ $status -eq 1 ]] && grep -q '^Application Error$' "$err" && grep -q '^Das Fenster braucht eine X11-Anzeige' "$err" \
    || fail "glimo under LANG=de_DE without a display: exit status $status, standard error: $(cat "$err")"
echo "glimo without a display, in German: $(tail -1 "$err")"
