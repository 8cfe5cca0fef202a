#!/usr/bin/env bash
# Prints what tmux (Debian's tmux) shows for the bytes of one row of the core's VT table, to
# write its expected screen by hand: the screen rows, the scrollback rows, the cursor.
#   tests/terminal_core/tmux_screen.sh 10 4 '1\r\n2\r\n3\r\n4\x1b[1;3r\x1b[3H\nX'
# BYTES are printf(1) escapes. tmux shows a waiting wrap as the cursor one past the last column.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 COLS ROWS BYTES" >&2; exit 2; }
cols=$1 rows=$2
dir=$(mktemp -d)
trap 'tmux -S "$dir/sock" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
printf "$3" >"$dir/bytes"
printf 'set -g status off\nset -g history-limit 1000\n' >"$dir/conf"
# The pane writes the bytes raw (no newline translation) once tmux has sized it, then waits.
tmux -S "$dir/sock" -f "$dir/conf" new-session -d -x "$cols" -y "$rows" \
  "stty raw -echo; sleep 0.2; cat '$dir/bytes'; exec sleep 1000"
sleep 0.6
history=$(tmux -S "$dir/sock" display -p '#{history_size}')
echo "--- screen"
tmux -S "$dir/sock" capture-pane -p -N | sed 's/ *$//'
echo "--- scrollback"
if [ "$history" -gt 0 ]; then tmux -S "$dir/sock" capture-pane -p -N -S - -E -1 | sed 's/ *$//'; fi
tmux -S "$dir/sock" display -p 'cursor #{cursor_x},#{cursor_y}'
