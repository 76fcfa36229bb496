# Sourced by desktops.sh and instructions.sh, after ../desktop.sh: the three desktops they measure
# on, each made afresh by setUp DESKTOP (none, off or on) and ended by tearDown.
export HOME=$work/home
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
declare -A label=([none]="no session bus" [off]="session bus, launcher, accessibility off"
                  [on]="accessibility on")

session=
call() { dbus-send --session --print-reply=literal "$@"; }

# Runs the reference, a stock Qt program, on DESKTOP: COMMAND [ARGS...]. With no bus it is told
# outright that there is none; left unset, Qt's bridge would have libdbus autolaunch one through
# X11, and every later launch would find it. The panel tells Qt the same itself.
asReference() {
    local desktop=$1
    shift
    if [[ $desktop == none ]]; then
        DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
    else
        "$@"
    fi
}

# The daemons of the desktop, one "pid name" a line: every live process in the session bus's
# process group (what it activates stays there; init may leave them unreaped, so zombies are
# skipped).
daemons() {
    [[ -n $session ]] || return 0
    local pid state args
    for pid in $(pgrep -g "$session" || true); do
        state=$(ps -o stat= -p "$pid" | tr -d ' ') && [[ -n $state && $state != Z* ]] || continue
        args=$(ps -o args= -p "$pid") || continue
        case $args in
        *accessibility.conf*) echo "$pid dbus-daemon (accessibility bus)" ;;
        *) args=${args%% *}; echo "$pid ${args##*/}" ;;
        esac
    done
}

# A fresh HOME for every launch: the launcher keeps IsEnabled in the user's settings (dconf, under
# ~/.config), and the next launcher would start with accessibility on.
setUp() {
    rm -rf "$HOME" "$work/dconf"
    mkdir "$HOME"
    [[ $1 == none ]] && return
    dbus-daemon --session --address="unix:path=$work/session" --fork --print-pid=3 3> "$work/session.pid" > /dev/null
    session=$(<"$work/session.pid")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session"
    call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.StartServiceByName \
        string:org.a11y.Bus uint32:0 > /dev/null
    if [[ $1 == off ]]; then
        local property
        for property in IsEnabled ScreenReaderEnabled; do
            [[ $(call --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Get string:org.a11y.Status \
                     string:$property) == *false* ]] || { echo "the launcher starts with $property on" >&2; exit 1; }
        done
    else
        call --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
            string:org.a11y.Status string:IsEnabled variant:boolean:true > /dev/null
        local address
        address=$(call --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
        dbus-send --bus="$address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
            org.freedesktop.DBus.Peer.Ping > /dev/null
    fi
    sleep 0.2
}

# Ends every daemon of the desktop by its pid, and takes the accessibility bus's address off the
# root window (the launcher puts it there, and Qt's bridge would find it on the next desktop).
tearDown() {
    if [[ -n $session ]]; then
        local pids
        pids=$(daemons | cut -d' ' -f1)
        [[ -z $pids ]] || kill $pids 2>/dev/null || true
        for _ in $(seq 40); do [[ -z $(daemons) ]] && break; sleep 0.05; done
        pids=$(daemons | cut -d' ' -f1)
        [[ -z $pids ]] || { echo "still running after SIGTERM, killed: $(daemons | tr '\n' ' ')" >&2; kill -KILL $pids 2>/dev/null || true; }
    fi
    session=
    unset DBUS_SESSION_BUS_ADDRESS
    rm -rf "$work/session" "$work/at-spi"
    xprop -root -remove AT_SPI_BUS 2> /dev/null || true
}
trap 'tearDown; cleanup' EXIT
xprop -root -remove AT_SPI_BUS 2> /dev/null || true
