#!/usr/bin/env bash
# Installs the package with apt, starts the installed program the way its desktop entry says on
# a private X desktop (Xvfb + openbox, no sound server), checks its window, ends it with its exit
# button (exit status 0), removes the package and checks that nothing of it is left.
# Needs root or sudo; refuses to run where glimo is installed already.
# Usage: installed_package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o Dpkg::Use-Pty=0)
# Known to dpkg in any state but "not installed" (config files only, half installed...).
installed() {
    local status
    status=$(dpkg-query -W -f='${Status}' glimo 2>/dev/null) || return 1
    [[ $status != *not-installed ]]
}
installed && fail "glimo is installed on this machine already"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if installed; then "${apt[@]}" purge glimo > /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

"${apt[@]}" install --no-install-recommends "$deb" > "$work/apt.log" || { cat "$work/apt.log"; fail "apt install"; }
dpkg-query -L glimo > "$work/files"
echo "Installed: $(dpkg-query -W -f='${Package} ${Version}' glimo), Depends: $(dpkg-query -W -f='${Depends}' glimo)"

entry=/usr/share/applications/io.github.glimo.Glimo.desktop
[[ -f $entry ]] || fail "no desktop entry at $entry"
command=$(sed -n 's/^Exec=//p' "$entry")
class=$(sed -n 's/^StartupWMClass=//p' "$entry")

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable > /dev/null 2>&1 &
pids+=($!)
sleep 1

# As a launcher would: a plain session environment, the command from the Exec line.
(cd / && exec env -i PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work" \
    XDG_RUNTIME_DIR="$work" PULSE_SERVER="unix:$work/no-sound-server" sh -c "exec $command") \
    > "$work/out.log" 2>&1 &
program=$!
pids+=($program)

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --class "^$class\$" 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { cat "$work/out.log"; fail "no window of class $class"; }
xprop -id "$window" WM_CLASS
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width/{w=$NF} /Height/{h=$NF} END{print x "," y " " w "x" h}')
echo "Window $window at $geometry"
[[ $geometry == "573,31 138x97" ]] || fail "window at $geometry, not 573,31 138x97"

# The exit button: 23 x 22 at 110,38 in the panel.
xdotool mousemove $((573 + 121)) $((31 + 49)) sleep 0.3 click 1
status=0
timeout 10 tail --pid="$program" -f /dev/null || fail "the program did not end"
wait "$program" || status=$?
[[ $status -eq 0 ]] || { cat "$work/out.log"; fail "exit status $status"; }
echo "Exit status 0"

"${apt[@]}" purge glimo > "$work/apt.log" || { cat "$work/apt.log"; fail "apt purge"; }
installed && fail "glimo is still installed"
left=()
while read -r path; do
    [[ -d $path ]] && continue   # folders shared with other packages
    [[ -e $path || -L $path ]] && left+=("$path")
done < "$work/files"
[[ -e /usr/share/doc/glimo ]] && left+=(/usr/share/doc/glimo)
[[ ${#left[@]} -eq 0 ]] || fail "left behind: ${left[*]}"
echo "Removed; nothing of it left"
