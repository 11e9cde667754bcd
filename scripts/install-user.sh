#!/bin/sh
# Vantrel's update installer. Every release zip carries it beside the new
# `vantrel` and `vantrel_desk`; the running program starts it from the verified
# update folder as `sh install-user.sh -Log <log file>`, in a session of its own,
# and then waits to be stopped. The script
#   1. checks that it can do the work at all (a folder it can't write, such as a
#      system-wide install, is left as it is),
#   2. stops the program with its own `vantrel stop` and waits until it has ended,
#   3. puts each new program in place: a copy beside the old one, the old one kept
#      under a second name by a hard link, then one rename over the name, so the
#      name always holds a whole old or a whole new program,
#   4. starts the new version and waits for its dashboard to answer /health;
#      when it doesn't, the old programs go back and start again.
# Whatever stops the work leaves failed.txt in the update folder, which the
# Updates page shows.
#
# From the program: VANTREL_DIR (the update folder), VANTREL_SCRIPT (this file,
# in the folder's `files`), VANTREL_LOG (the log) and VANTREL_APP (the program
# that started it). VANTREL_PORT, VANTREL_HOME and the rest come as the program
# had them. VANTREL_INSTALL_WAIT (seconds, 30 by default) and
# VANTREL_INSTALL_TEST_KILL_AT (a step name) exist for the installer's tests.
set -u

log_file=${VANTREL_LOG:-/dev/null}
if [ "${1:-}" = "-Log" ] && [ $# -ge 2 ]; then log_file=$2; fi

update_dir=${VANTREL_DIR:?}
new_dir=$(dirname "${VANTREL_SCRIPT:?}")
app=${VANTREL_APP:?}
app_dir=$(dirname "$app")
app_name=$(basename "$app")
failed=$update_dir/failed.txt
port=${VANTREL_PORT:-8770}
wait_secs=${VANTREL_INSTALL_WAIT:-30}
# The program that started this script, which must be gone before its files are replaced.
old_pid=$PPID
programs="vantrel vantrel_desk"

# A fifth of a second where sleep takes fractions (GNU, BusyBox), else a second.
pause() {
    sleep 0.2 2>/dev/null || sleep 1
}

# The waits: after wait_start, still_waiting holds until about `wait_secs`
# seconds' worth of pauses have gone by.
wait_start() {
    ticks=0
}
still_waiting() {
    ticks=$((ticks + 1))
    [ "$ticks" -le $((wait_secs * 5)) ]
}

log() {
    printf '%s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$*" >>"$log_file"
}

step() {
    log "step $1"
    if [ "${VANTREL_INSTALL_TEST_KILL_AT:-}" = "$1" ]; then kill -KILL $$; fi
}

give_up() {
    printf '%s\n' "$1" >"$failed"
    log "failed: $1"
    exit 1
}

# The dashboard's own answer on this computer, never through a proxy.
health_ok() {
    url="http://127.0.0.1:$port/health"
    if command -v curl >/dev/null 2>&1; then
        body=$(curl -fsS --noproxy '*' --max-time 2 "$url" 2>/dev/null) || return 1
    else
        body=$(wget -q --no-proxy -T 2 -O - "$url" 2>/dev/null) || return 1
    fi
    [ "$body" = "ok" ]
}

# The console program runs its dashboard with `serve`; anything else is the desktop program.
start_program() {
    if [ "$app_name" = "vantrel" ]; then
        nohup "$app_dir/vantrel" serve >/dev/null 2>&1 &
    else
        nohup "$app_dir/vantrel_desk" >/dev/null 2>&1 &
    fi
    started_pid=$!
    log "started $app_name (pid $started_pid)"
}

# Puts back what step 3 replaced: each kept old program over its name, and a
# program that wasn't there before removed again.
restore_old() {
    for p in $programs; do
        rm -f "$app_dir/$p.new"
        if [ -e "$app_dir/$p.old" ]; then
            mv -f "$app_dir/$p.old" "$app_dir/$p" || log "couldn't put back $p"
        elif [ -e "$app_dir/$p.added" ]; then
            rm -f "$app_dir/$p"
        fi
        rm -f "$app_dir/$p.added"
    done
}

log "installing from $new_dir into $app_dir"
rm -f "$failed"

# 1. Nothing is stopped or changed unless the whole work can be done.
for p in $programs; do
    [ -f "$new_dir/$p" ] || give_up "The update is missing $p, so Vantrel was left as it is."
done
if ! [ -w "$app_dir" ]; then
    give_up "You can't change $app_dir, so Vantrel was left as it is. Install the new version the way this one was installed."
fi
if ! command -v curl >/dev/null 2>&1 && ! command -v wget >/dev/null 2>&1; then
    give_up "Neither curl nor wget is installed, so the new version couldn't be checked and Vantrel was left as it is."
fi

# 2. Stop the running program and wait until it has ended.
if [ -x "$app_dir/vantrel" ]; then
    "$app_dir/vantrel" stop >>"$log_file" 2>&1
else
    kill -TERM "$old_pid" 2>/dev/null
fi
wait_start
while [ "$old_pid" -gt 1 ] && kill -0 "$old_pid" 2>/dev/null; do
    still_waiting || give_up "Vantrel didn't close, so it was left as it is."
    pause
done
step stopped

# 3. Replace each program with one rename. What an interrupted earlier run
# left beside the programs goes first: the names themselves are whole.
for p in $programs; do
    rm -f "$app_dir/$p.new" "$app_dir/$p.old" "$app_dir/$p.added"
done
for p in $programs; do
    target=$app_dir/$p
    if ! cp "$new_dir/$p" "$target.new" || ! chmod 755 "$target.new"; then
        restore_old
        start_program
        give_up "Couldn't copy the new $p into $app_dir, so the old version was kept."
    fi
    step "copied-$p"
    if [ -e "$target" ]; then
        if ! ln "$target" "$target.old"; then
            restore_old
            start_program
            give_up "Couldn't keep the old $p beside the new one, so the old version was kept."
        fi
    else
        echo added >"$target.added"
    fi
    step "linked-$p"
    if ! mv -f "$target.new" "$target"; then
        restore_old
        start_program
        give_up "Couldn't put the new $p in place, so the old version was kept."
    fi
    step "renamed-$p"
done

# 4. Start the new version; keep the old one until the new one answers.
start_program
new_pid=$started_pid
step started
wait_start
until health_ok; do
    if ! still_waiting; then
        kill -TERM "$new_pid" 2>/dev/null
        pause
        kill -KILL "$new_pid" 2>/dev/null
        restore_old
        start_program
        give_up "The new version didn't answer within $wait_secs seconds, so the old one was put back."
    fi
    pause
done

for p in $programs; do
    rm -f "$app_dir/$p.old" "$app_dir/$p.added"
done
log "installed"
exit 0
