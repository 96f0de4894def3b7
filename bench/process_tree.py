"""Readings of a process tree from /proc, shared by the benchmarks.

A tree is a root PID and all its living descendants. For each process and
each of its threads it reads:

  CPU        utime + stime (/proc/PID/task/TID/stat), in clock ticks;
  wake-ups   the times the thread was put on a CPU (the third field of
             /proc/PID/task/TID/schedstat): each is a wake-up from sleep or
             a return after preemption, which is what costs power on a laptop;
  memory     RSS and PSS of each process (/proc/PID/smaps_rollup), PSS
             splitting shared pages fairly between the processes that map
             them, so a tree's sum counts shared libraries once;
  fds        the open file descriptors (/proc/PID/fd);
  heap       the [heap] mapping's RSS (brk-based malloc arena of the main
             thread) and the anonymous mappings' RSS (/proc/PID/smaps).

Threads and processes that end between two readings are counted up to the
last reading that saw them; new ones count from zero.
"""

import os
from collections import defaultdict
from pathlib import Path

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _after_name(text):
    return text[text.rindex(")") + 2:].split()


def process_tree(root):
    """The PIDs of root and all its descendants that are alive now."""
    children = defaultdict(list)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            parent = int(_after_name(Path(f"/proc/{entry}/stat").read_text())[1])
        except (OSError, ValueError, IndexError):
            continue
        children[parent].append(int(entry))
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def name_of(pid, tid=None):
    path = f"/proc/{pid}/comm" if tid is None else f"/proc/{pid}/task/{tid}/comm"
    try:
        return Path(path).read_text().strip()
    except OSError:
        return "?"


def thread_readings(root):
    """{(pid, tid): (process name, thread name, CPU ticks, wake-ups)} for the tree."""
    readings = {}
    for pid in process_tree(root):
        process = name_of(pid)
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                fields = _after_name(Path(f"/proc/{pid}/task/{tid}/stat").read_text())
                runs = int(Path(f"/proc/{pid}/task/{tid}/schedstat").read_text().split()[2])
                thread = Path(f"/proc/{pid}/task/{tid}/comm").read_text().strip()
            except (OSError, ValueError, IndexError):
                continue
            # After the name: state(0) ppid(1) ... utime(11) stime(12).
            readings[(pid, int(tid))] = (process, thread, int(fields[11]) + int(fields[12]), runs)
    return readings


class Activity:
    """CPU and wake-ups of a tree between two readings (thread_readings results)."""

    def __init__(self, earlier, later, seconds):
        self.seconds = seconds
        self.by_thread = defaultdict(lambda: [0.0, 0.0])  # (process, thread) -> [CPU %, wake-ups/s]
        self.by_process = defaultdict(lambda: [0.0, 0.0])
        for key, (process, thread, ticks, runs) in later.items():
            _, _, ticks0, runs0 = earlier.get(key, (process, thread, 0, 0))
            cpu = 100.0 * (ticks - ticks0) / CLOCK_TICKS / seconds
            wakeups = (runs - runs0) / seconds
            for table, name in ((self.by_thread, (process, thread)), (self.by_process, process)):
                table[name][0] += cpu
                table[name][1] += wakeups

    @property
    def cpu_pct(self):
        return sum(cpu for cpu, _ in self.by_process.values())

    @property
    def wakeups_per_s(self):
        return sum(w for _, w in self.by_process.values())

    def top_threads(self, count=8):
        """The threads that used the most CPU, as 'process/thread CPU% wake-ups/s' texts."""
        ranked = sorted(self.by_thread.items(), key=lambda item: (-item[1][0], -item[1][1]))[:count]
        return [f"{p}/{t} {cpu:.2f}% {w:.1f}/s" for (p, t), (cpu, w) in ranked if cpu > 0 or w > 0]


def _smaps_rollup(pid):
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
            values[parts[0][:-1]] = int(parts[1])
    return values


def tree_memory(root):
    """Memory summed over the tree, in KiB: 'rss', 'pss', 'uss' (pages no other
    process maps: Private_Clean + Private_Dirty), 'anon' (PSS of anonymous
    memory: heaps, JavaScript, buffers; what a process can give back), and
    'by_process': {name: (rss, pss)}.

    PSS splits a shared library's pages between every process on the machine
    that maps it, other programs' too, so it moves when unrelated processes
    start or end; USS and anonymous PSS do not."""
    totals = defaultdict(int)
    by_process = defaultdict(lambda: [0, 0])
    for pid in process_tree(root):
        try:
            values = _smaps_rollup(pid)
        except OSError:
            continue
        name = name_of(pid)
        totals["rss"] += values.get("Rss", 0)
        totals["pss"] += values.get("Pss", 0)
        totals["uss"] += values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
        totals["anon"] += values.get("Pss_Anon", 0)
        by_process[name][0] += values.get("Rss", 0)
        by_process[name][1] += values.get("Pss", 0)
    return {**{k: totals[k] for k in ("rss", "pss", "uss", "anon")},
            "by_process": {k: tuple(v) for k, v in by_process.items()}}


def open_fds(root):
    """Open file descriptors summed over the tree, and by process name."""
    total = 0
    by_process = defaultdict(int)
    for pid in process_tree(root):
        try:
            count = len(os.listdir(f"/proc/{pid}/fd"))
        except OSError:
            continue
        total += count
        by_process[name_of(pid)] += count
    return total, dict(by_process)


def heap_kb(pid):
    """RSS in KiB of the process's [heap] mapping and of all its anonymous private mappings.

    glibc's malloc serves the main thread from [heap] (brk) and other threads
    from anonymous arenas, and large blocks from anonymous mappings of their
    own, so the two together follow the process's malloc heap without
    stopping it (no debugger, no malloc_info in the process)."""
    heap = anonymous = 0
    current = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        first = line.split(maxsplit=1)[0]
        if "-" in first and not first.endswith(":"):
            fields = line.split()
            # address perms offset dev inode [path]
            path = fields[5] if len(fields) > 5 else ""
            current = "heap" if path == "[heap]" else ("anonymous" if path == "" else None)
        elif first == "Rss:" and current is not None:
            kb = int(line.split()[1])
            if current == "heap":
                heap += kb
            else:
                anonymous += kb
    return heap, anonymous
