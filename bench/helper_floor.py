"""The Linux helper's floor: the helper's walk (one listing per folder, one lstat per entry, depth first in
listing order) writing the helper's lines, read ready-made from a file, in 64 KiB pieces spread over the
walk, and nothing else.

    python3 helper_floor.py LINES_FILE ROOT > OUTPUT
"""
import os
import sys

PIECE = 65536


def main():
    with open(sys.argv[1], "rb") as lines_file:
        lines = lines_file.read()
    data = memoryview(lines)
    out = os.fdopen(sys.stdout.fileno(), "wb", buffering=0, closefd=False)
    # About one line per entry: each entry walked makes this many bytes due.
    per_entry = len(data) / max(1, lines.count(b"\n"))
    written = 0
    due = 0.0
    os.lstat(sys.argv[2])
    stack = [os.scandir(sys.argv[2].encode())]
    while stack:
        for entry in stack[-1]:
            entry.stat(follow_symlinks=False)
            due += per_entry
            if due - written >= PIECE:
                written += out.write(data[written:int(due)])
            if entry.is_dir(follow_symlinks=False):
                stack.append(os.scandir(entry.path))
                break
        else:
            stack.pop().close()
    while written < len(data):
        written += out.write(data[written:])


main()
