# The figures of repeated runs, sourced by the benchmarks: each run's figure noted by its
# column and row, then a table of the medians. Rows come in the order first noted (or as the
# benchmark lists them beforehand); columns as the benchmark adds them.
declare -A figure
columns=()
rows=()
note() {  # note COLUMN ROW VALUE: one run's figure ("-" or nothing: none)
    [ "$3" = - ] || figure["$1|$2"]="${figure["$1|$2"]:-} $3"
    [[ " ${rows[*]} " == *" $2 "* ]] || rows+=("$2")
}
# cell VALUES...: the median of the runs, with the lowest and highest when they differ
cell() {
    [ $# -gt 0 ] || { echo -; return; }
    printf '%s\n' "$@" | sort -g | awk '
        { v[NR] = $0 }
        END {
            median = v[int((NR + 1) / 2)]
            if (v[1] == v[NR]) { print median } else { printf "%s (%s-%s)\n", median, v[1], v[NR] }
        }'
}
# print_figures HEADING NAME_WIDTH CELL_WIDTH: the table, a row a line
print_figures() {
    local row column
    echo "$1"
    printf "%-${2}s" ""
    for column in "${columns[@]}"; do printf " %${3}s" "$column"; done
    echo
    for row in "${rows[@]}"; do
        printf "%-${2}s" "$row"
        for column in "${columns[@]}"; do
            # shellcheck disable=SC2086 # the runs' figures, one word each
            printf " %${3}s" "$(cell ${figure["$column|$row"]:-})"
        done
        echo
    done
}
