#!/usr/bin/env python3
"""Where a process tree's memory is: RSS and PSS of each process by kind of mapping.

  python3 bench/hidden/mappings.py PID [PID...]

For each process of each tree, the resident memory of its mappings grouped
as: [heap] (malloc's main arena), anonymous (other malloc arenas, large
blocks, JavaScript and engine heaps), memfd/shm (buffers shared with another
process, e.g. rendered frames), dri (GPU buffers), stacks, and file-backed
mappings by file (code and data of the libraries; read-only and shared with
other processes, so PSS splits them). Helps read what the hidden-app
benchmark's summed figures are made of.
"""

import sys
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import process_tree as tree  # noqa: E402


def kind_of(path):
    if path == "[heap]":
        return "[heap]"
    if path == "":
        return "anonymous"
    if path.startswith("[stack"):
        return "stacks"
    if path.startswith("/memfd:") or path.startswith("/dev/shm") or "SYSV" in path:
        return "memfd/shm"
    if path.startswith("/dev/dri"):
        return "dri"
    if path.startswith("["):
        return path
    return "file " + path


def mappings(pid):
    """{kind: [rss KiB, pss KiB]} of one process."""
    table = defaultdict(lambda: [0, 0])
    kind = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        first = line.split(maxsplit=1)[0]
        if "-" in first and not first.endswith(":"):
            fields = line.split(maxsplit=5)
            kind = kind_of(fields[5].strip() if len(fields) > 5 else "")
        elif first == "Rss:":
            table[kind][0] += int(line.split()[1])
        elif first == "Pss:":
            table[kind][1] += int(line.split()[1])
    return table


def main():
    for root in map(int, sys.argv[1:]):
        for pid in tree.process_tree(root):
            try:
                table = mappings(pid)
            except OSError:
                continue
            files = [v for k, v in table.items() if k.startswith("file ")]
            rss = sum(v[0] for v in table.values())
            pss = sum(v[1] for v in table.values())
            print(f"{pid} {tree.name_of(pid)}: RSS {rss / 1024:.1f} MB, PSS {pss / 1024:.1f} MB")
            rows = [(k, v) for k, v in table.items() if not k.startswith("file ")]
            rows.append(("files (all)", [sum(v[0] for v in files), sum(v[1] for v in files)]))
            for kind, (r, p) in sorted(rows, key=lambda item: -item[1][0]):
                if r >= 512:
                    print(f"    {kind:24} RSS {r / 1024:8.1f}  PSS {p / 1024:8.1f}")
            biggest = sorted(((k, v) for k, v in table.items() if k.startswith("file ")), key=lambda i: -i[1][1])[:5]
            print("    largest files by PSS: " + ", ".join(f"{Path(k[5:]).name} {v[1] / 1024:.1f}" for k, v in biggest))


if __name__ == "__main__":
    main()
