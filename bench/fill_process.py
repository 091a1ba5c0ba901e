#!/usr/bin/env python3
"""certfill fill as a process, side by side with an earlier build of the same command.

    bench/fill_process.py --new build/bin/certfill --base BASE/build/bin/certfill \
        --make build/bin/make_class [--runs 15] [--batch 100]

The earlier build comes from a git worktree outside the repository, for example
    git worktree add --detach /work/bench-base 626f765
    cmake -S /work/bench-base -B /work/bench-base/build -DCERTFILL_GUI=OFF
    cmake --build /work/bench-base/build --target certfill
Runs are paired (base and new one after the other, order alternating) and the medians of
wall time, CPU time (user + system) and peak resident memory (/usr/bin/time -v) are compared
as ratios. Then a batch of --batch copies of the workbook is filled by the new build on one
core (--jobs 1) and on all cores.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def run(argv):
    """Wall seconds and CPU seconds of one process."""
    start = time.perf_counter()
    quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
             (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: " + " ".join(argv))
    return wall, usage.ru_utime + usage.ru_stime


def paired(a, b, runs):
    results = {"a": [], "b": []}
    for i in range(runs):
        order = [("a", a), ("b", b)] if i % 2 == 0 else [("b", b), ("a", a)]
        for key, argv in order:
            results[key].append(run(argv))
    return results


def median(rows, column):
    return statistics.median(r[column] for r in rows)


def time_v_peak(argv):
    out = subprocess.run(["/usr/bin/time", "-v"] + argv, capture_output=True, text=True)
    for line in out.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--new", required=True)
    p.add_argument("--base", required=True)
    p.add_argument("--make", required=True)
    p.add_argument("--runs", type=int, default=15)
    p.add_argument("--batch", type=int, default=100)
    p.add_argument("--batch-runs", type=int, default=5)
    p.add_argument("--dir", help="where the workbooks and files go (default: the temporary "
                   "folder); /dev/shm leaves out the disk's flushes")
    args = p.parse_args()

    work = tempfile.mkdtemp(prefix="certfill-fill-bench-", dir=args.dir)
    try:
        book = os.path.join(work, "class40.xlsx")
        subprocess.run([args.make, book, "40"], check=True)
        outs = {k: os.path.join(work, k) for k in ("base", "new", "batch")}
        for d in outs.values():
            os.mkdir(d)

        def fill(binary, out):
            return [binary, "fill", book, "--maker", "1", "--out", out]

        r = paired(fill(args.base, outs["base"]), fill(args.new, outs["new"]), args.runs)
        print(f"whole fill of 40 pupils, {args.runs} paired runs (medians)")
        print("| what | before | now | now / before |")
        print("|---|---|---|---|")
        for name, col, unit, scale in (("wall time", 0, "ms", 1000), ("CPU time", 1, "ms", 1000)):
            before, now = median(r["a"], col), median(r["b"], col)
            print(f"| {name} | {before * scale:.1f} {unit} | {now * scale:.1f} {unit} "
                  f"| {now / before:.2f} |")
        # The resident peak of a process started from here also counts this script's own pages
        # (the child's figure before its exec): /usr/bin/time starts it from a small process.
        peaks = {"base": [], "new": []}
        for i in range(args.runs):
            for key in (("base", "new") if i % 2 == 0 else ("new", "base")):
                binary = args.base if key == "base" else args.new
                peaks[key].append(time_v_peak(fill(binary, outs[key])))
        pb, pn = statistics.median(peaks["base"]), statistics.median(peaks["new"])
        print(f"peak resident memory (/usr/bin/time -v, median of {args.runs}): before "
              f"{pb / 1024:.1f} MiB, now {pn / 1024:.1f} MiB, ratio {pn / pb:.2f}")

        books = []
        for i in range(args.batch):
            copy = os.path.join(work, f"class{i:03d}.xlsx")
            shutil.copyfile(book, copy)
            books.append(copy)
        cores = os.cpu_count() or 1

        def batch(jobs):
            return [args.new, "fill", *books, "--maker", "1", "--out", outs["batch"],
                    "--jobs", str(jobs)]

        if args.batch == 0:
            return
        r = paired(batch(1), batch(cores), args.batch_runs)
        one, all_ = median(r["a"], 0), median(r["b"], 0)
        print(f"batch of {args.batch} workbooks, {args.batch_runs} paired runs (medians): "
              f"1 core {one * 1000:.0f} ms, {cores} cores {all_ * 1000:.0f} ms, "
              f"throughput {one / all_:.2f}x; CPU {median(r['a'], 1) * 1000:.0f} / "
              f"{median(r['b'], 1) * 1000:.0f} ms")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
