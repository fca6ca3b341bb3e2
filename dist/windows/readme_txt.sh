#!/usr/bin/env bash
# dist/windows/readme_txt.sh README.md README.txt.in: the Windows folder's README.txt (with
# Windows line ends) on standard output. Its line "@ERROR_TABLE@" becomes the README's table of
# error numbers as plain text, so both always list the same codes with the same advice.
set -euo pipefail
readme=${1:?usage: readme_txt.sh README.md README.txt.in}
template=${2:?usage: readme_txt.sh README.md README.txt.in}
table=$(awk '
    # The table that starts with the "| Error Num |" heading, up to its first line that is not
    # a row; Markdown backticks go.
    /^\| Error Num \|/ { inside = 1; next }
    inside && /^\|---/ { next }
    inside && !/^\|/ { exit }
    inside {
        gsub(/`/, "")
        n = split($0, cell, /[ ]*\|[ ]*/)
        code = cell[2]; what = cell[3]; todo = cell[4]
        wrap(sprintf("%-4s", code), what)
        wrap("    ", "What to do: " todo)
        print ""
    }
    # Words to lines of at most 88 characters, each line after the first indented.
    function wrap(first, text,    words, count, i, line) {
        count = split(text, words, " ")
        line = first words[1]
        for (i = 2; i <= count; i++) {
            if (length(line) + 1 + length(words[i]) > 88) {
                print line
                line = "    " words[i]
            } else {
                line = line " " words[i]
            }
        }
        print line
    }' "$readme")
[ -n "$table" ] || { echo "readme_txt.sh: no table of error numbers in $readme" >&2; exit 1; }
while IFS= read -r line || [ -n "$line" ]; do
    if [ "$line" = "@ERROR_TABLE@" ]; then
        printf '%s\n' "$table"
    else
        printf '%s\n' "$line"
    fi
done <"$template" | sed 's/$/\r/'
