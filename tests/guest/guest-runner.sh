#!/bin/bash
# Runs inside the session's user's logind session, started by start_session (guest-lib.sh):
# starts the compositor, then runs each request named on the session folder's FIFO as the
# session's own program, as a terminal or an autostart entry of that desktop would run it.
#   guest-runner.sh SESSION_DIR COMPOSITOR...
# A request NAME is the script SESSION_DIR/NAME.sh; its output goes to NAME.out and NAME.err,
# and its exit status to NAME.code once it has ended. Requests run side by side.
set -u
dir=$1
shift
"$@" >"$dir/compositor.log" 2>&1 &
echo $! >"$dir/compositor.pid"
# Opened for writing too, so that the FIFO never reads as ended between two requests.
exec 3<>"$dir/requests"
while read -r -u 3 request; do
  (
    bash "$dir/$request.sh" >"$dir/$request.out" 2>"$dir/$request.err" 3<&-
    echo $? >"$dir/$request.code.new"
    mv "$dir/$request.code.new" "$dir/$request.code"
  ) 3<&- &
done
