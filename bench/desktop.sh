# Sourced by the benchmark scripts: a private Xvfb + openbox desktop, no sound server, and a
# scratch folder $work, all removed when the script exits.
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable > /dev/null 2>&1 &
pids+=($!)
sleep 1
export PULSE_SERVER="unix:$work/no-sound-server" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
