#!/usr/bin/env bash
# What the audit options cost on the bench tree (bench/run.sh makes it), page
# cache warm, medians of runs taken in turn so that a busy moment weighs on
# each alike:
#   - the filters against the same report without them (bounds every file
#     passes, so that both write the same lines);
#   - `hash sha256` against `find ... -type f -exec sha256sum {} +`, with the
#     bytes hashed per second and the machine's own rate (`openssl speed`);
#   - `owner` against the report without it.
# Usage: bench/audit.sh [QUORVEL]   (default build/linux/quorvel)
# Environment: BENCH_DIR (default /tmp/quorvel-bench), REPS (default 5).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quorvel=$(realpath "${1:-$root/build/linux/quorvel}")
bench_dir=${BENCH_DIR:-/tmp/quorvel-bench}
tree_dir=$bench_dir/tree
if [[ ! -f $bench_dir/tree-v1.complete ]]; then
  echo "error: no bench tree in $bench_dir: run bench/run.sh once first" >&2
  exit 1
fi
mkdir -p "$bench_dir/out"

echo "openssl speed sha256, 1 MiB blocks:"
openssl speed -seconds 2 -bytes 1048576 sha256 2>/dev/null | tail -1

Q=$quorvel T=$tree_dir O=$bench_dir/out REPS=${REPS:-5} python3 - <<'PY'
import os, statistics, subprocess, sys, time

Q, T, O = os.environ["Q"], os.environ["T"], os.environ["O"]
reps = int(os.environ["REPS"])

def run(argv, stdout=None):
    sink = open(stdout, "wb") if stdout else subprocess.DEVNULL
    t = time.perf_counter()
    p = subprocess.run(argv, stdout=sink, stderr=subprocess.PIPE)
    wall = time.perf_counter() - t
    if stdout:
        sink.close()
    if p.returncode != 0:
        sys.exit(f"error: {' '.join(argv)} exited {p.returncode}\n{p.stderr.decode(errors='replace')}")
    return wall

def compare(title, commands):
    """commands: [(label, argv, stdout file or None)]; prints medians."""
    for _, argv, out in commands:  # warm the page cache
        run(argv, out)
    times = {label: [] for label, _, _ in commands}
    for _ in range(reps):
        for label, argv, out in commands:
            times[label].append(run(argv, out))
    med = {label: statistics.median(t) for label, t in times.items()}
    print(f"\n{title} (warm, medians of {reps} runs in turn)")
    for label, _, _ in commands:
        print(f"  {label:44} {med[label]:8.3f} s")
    return med

out = lambda name: os.path.join(O, name)
base = [Q, "in", T + "/", "all", "s", "t"]
m = compare("filters", [
    ("all s t", base + ["out", out("a-plain.txt")], None),
    ("all s t, since 1970/01/02 smaller 1T", base + ["out", out("a-filtered.txt"), "since",
                                                    "1970/01/02", "smaller", "1T"], None),
])
same = open(out("a-plain.txt"), "rb").read() == open(out("a-filtered.txt"), "rb").read()
print(f"  same report: {same}; filtered / plain: {m['all s t, since 1970/01/02 smaller 1T'] / m['all s t']:.2f}")

m = compare("owner", [
    ("all s t a", [Q, "in", T + "/", "all", "s", "t", "a", "out", out("o-plain.txt")], None),
    ("all s t a owner", [Q, "in", T + "/", "all", "s", "t", "a", "owner", "out", out("o-owner.txt")], None),
])
print(f"  owner / plain: {m['all s t a owner'] / m['all s t a']:.2f} (target <= 1.2)")

size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(T) for f in fs)
m = compare("checksums", [
    ("quorvel all hash sha256", [Q, "in", T + "/", "all", "hash", "sha256", "out", out("h.txt")], None),
    ("find -type f -exec sha256sum {} +", ["find", T, "-type", "f", "-exec", "sha256sum", "{}", "+"],
     out("h-find.txt")),
])
q, f = m["quorvel all hash sha256"], m["find -type f -exec sha256sum {} +"]
print(f"  {size:,} bytes in the files: quorvel {size / q / 1e6:.0f} MB/s, find {size / f / 1e6:.0f} MB/s")
print(f"  quorvel speed / find speed: {f / q:.2f} (target >= 0.8)")
PY
