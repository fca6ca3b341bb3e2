#!/usr/bin/env python3
"""The functions of the page's program that never wait, for the build's -sASYNCIFY_REMOVE.

    web_waits.py PROGRAM.wat OUT

PROGRAM.wat is the program linked without the waits' unwinding, with its function names, as
wasm-dis writes it. A function waits when it calls one of the machine's waits, or calls a
function that waits: directly, or through an invoke_* import (a call inside a try block or
with destructors to run, which names its callee by a constant table index). Every other
function is named in OUT, one a line, so that only the waiting ones pay for being able to stop
and start again (without it, every function that calls through a pointer would, and the
program would be half as big again). The game and the machine call no wait through a function
pointer; a call through one that is not a constant is taken as one that never waits.
"""
import re
import sys

# The imports through which the program hands the browser its turn.
WAITS = {'VornaRest', 'VornaSaveWait', 'VornaWaitUntilShown', '__wasi_fd_sync'}


def unescape(name):
    # wasm-dis writes a name's bytes outside [A-Za-z0-9_...] as \XX; the lists take them plain.
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)


def listable(name):
    # The list is split at commas outside brackets and takes * as "anything": a name with a *
    # or with brackets that do not pair (operator<) is left out, so that it stays able to wait.
    if '*' in name or re.search(r'[ .][0-9]+$', name):
        return False  # (a trailing number is a copy's, written as the list cannot name it)
    depth = []
    pairs = {')': '(', '>': '<', ']': '['}
    for c in name:
        if c in '(<[':
            depth.append(c)
        elif c in pairs:
            if not depth or depth.pop() != pairs[c]:
                return False
    return not depth


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: web_waits.py PROGRAM.wat OUT')
    lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
    calls = {}    # function -> the functions it calls directly
    invokes = {}  # function -> the table indexes it calls through invoke_*
    table = {}
    imports = set()
    current = None
    for i, line in enumerate(lines):
        text = line.strip()
        found = re.match(r'\(import "[^"]*" "[^"]*" \(func \$(\S+)', text)
        if found:
            imports.add(found.group(1).rstrip(')'))
            continue
        found = re.match(r' \(func \$(\S+)', line)
        if found:
            current = found.group(1)
            calls[current] = set()
            invokes[current] = set()
            continue
        found = re.match(r'\(elem \(i32\.const (\d+)\)((?: \$\S+)*)\)$', text)
        if found:
            first = int(found.group(1))
            for k, name in enumerate(found.group(2).split()):
                table[first + k] = name[1:]
            continue
        found = re.match(r'\(call \$(\S+)', text)
        if current is None or not found:
            continue
        callee = found.group(1).rstrip(')')
        if re.match(r'(legalimport\$)?invoke_', callee):
            index = re.match(r'\(i32\.const (\d+)\)', lines[i + 1].strip())
            if index:
                invokes[current].add(int(index.group(1)))
        else:
            calls[current].add(callee)
    if not calls or not table or not WAITS <= imports:
        sys.exit(f'web_waits.py: {sys.argv[1]} is not the program with its names and waits')

    waiting = set(WAITS)
    grown = True
    while grown:
        grown = False
        for function in calls:
            if function not in waiting and (
                    calls[function] & waiting or
                    any(table.get(index) in waiting for index in invokes[function])):
                waiting.add(function)
                grown = True
    if 'main' not in waiting:
        sys.exit('web_waits.py: main does not wait, so the waits were not found')
    never = sorted(name for name in (unescape(f) for f in calls if f not in waiting)
                   if listable(name))
    with open(sys.argv[2], 'w', encoding='utf-8') as out:
        out.write(''.join(name + '\n' for name in never))


main()
