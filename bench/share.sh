#!/usr/bin/env bash
# Times quorvel, find and fdfind on a stand-in for a file server: two trees of
# about 20,000 entries, the bench tree (broad, five levels) and a deep one
# (2,000 directories under random parents, most 5 to 25 levels down; see
# make_tree.py --deep), each served by bench/delayfs.c, a FUSE pass-through
# that waits DELAY_US microseconds before answering each request. The share is
# mounted afresh before every timed run, so nothing is cached. Prints the
# median, the fastest and the slowest of REPS runs.
#
# Usage: bench/share.sh [DELAY_US] [QUORVEL]      (bench/run.sh --share runs it)
#   DELAY_US   the wait per request (default 500)
#   QUORVEL    the executable (default: build/linux/quorvel in the repo root)
# Environment: BENCH_DIR (default /tmp/quorvel-bench), REPS (default 5),
#   SHAPES (default "broad deep"), QUORVEL_EXE a Windows quorvel.exe to time
#   under wine as well.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
delay=${1:-500}
quorvel=${2:-$root/build/linux/quorvel}
bench_dir=${BENCH_DIR:-/tmp/quorvel-bench}
mount_dir=$bench_dir/share

[[ $delay =~ ^[0-9]+$ ]] || { echo "error: DELAY_US must be a whole number: $delay" >&2; exit 1; }
[[ -x $quorvel ]] || { echo "error: quorvel executable not found: $quorvel" >&2; exit 1; }
quorvel=$(realpath "$quorvel")

no_fuse() {
  echo "error: FUSE is not available here: $1" >&2
  echo "  (the share needs /dev/fuse, fusermount3 and libfuse3: apt-get install -y fuse3 libfuse3-dev)" >&2
  exit 1
}
[[ -c /dev/fuse ]] || no_fuse "no /dev/fuse"
if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
  bash "$root/scripts/install-packages.sh" fuse3 libfuse3-dev pkg-config gcc fd-find time >/dev/null
fi
command -v fusermount3 >/dev/null || no_fuse "no fusermount3"
pkg-config --exists fuse3 2>/dev/null || no_fuse "no libfuse3 development files"

mkdir -p "$bench_dir" "$mount_dir" "$bench_dir/out"
delayfs=$bench_dir/delayfs
if [[ ! -x $delayfs || $root/bench/delayfs.c -nt $delayfs ]]; then
  gcc -O2 -Wall -Wextra -o "$delayfs" "$root/bench/delayfs.c" $(pkg-config fuse3 --cflags --libs)
fi
make_tree() {  # NAME [--deep]
  local dir=$bench_dir/$1
  if [[ ! -f $dir-v1.complete ]]; then
    rm -rf "$dir"
    python3 "$root/bench/make_tree.py" ${2-} "$dir" 20000 | tee "$dir-v1.complete.tmp"
    mv "$dir-v1.complete.tmp" "$dir-v1.complete"
  fi
}
make_tree tree-20000
make_tree tree-deep-20000 --deep

# Whatever ends the run, the share is not left mounted.
unmount() { fusermount3 -uz "$mount_dir" 2>/dev/null || true; }
trap unmount EXIT
trap 'unmount; exit 130' INT TERM
unmount
"$delayfs" "$bench_dir/tree-20000" "$mount_dir" "$delay" -o ro,max_threads=64 ||
  no_fuse "mounting $mount_dir failed"
unmount

DELAYFS=$delayfs B=$bench_dir M=$mount_dir DELAY=$delay Q=$quorvel O=$bench_dir/out \
REPS=${REPS:-5} SHAPES=${SHAPES:-broad deep} QEXE=${QUORVEL_EXE:-} python3 - <<'EOF'
import os, shutil, statistics, subprocess, sys, time

M, O, Q, QEXE = os.environ["M"], os.environ["O"], os.environ["Q"], os.environ["QEXE"]
reps, delay = int(os.environ["REPS"]), os.environ["DELAY"]

TREES = {"broad": "tree-20000", "deep": "tree-deep-20000"}
shapes = os.environ["SHAPES"].split()
for shape in shapes:
    if shape not in TREES:
        sys.exit(f"error: no tree shape {shape}: {' '.join(TREES)}")

def mount(shape):
    tree = os.path.join(os.environ["B"], TREES[shape])
    subprocess.run([os.environ["DELAYFS"], tree, M, delay, "-o", "ro,max_threads=64"], check=True)

def unmount():
    subprocess.run(["fusermount3", "-u", M], check=True)

COLS = ["s", "t", "a", "f"]
cmds = [
    ("names only", "quorvel", [Q, "in", M + "/", "out", O + "/share-q.txt", "all"], None),
    ("names only", "find", ["find", M, "-fprint", O + "/share-find.txt"], None),
    ("all columns", "quorvel", [Q, "in", M + "/", "out", O + "/share-q.txt", "all"] + COLS, None),
    ("all columns", "find", ["find", M, "-fprintf", O + "/share-find.txt", "%s %T@ %p\n"], None),
]
if shutil.which("fdfind"):
    cmds.insert(2, ("names only", "fdfind", ["fdfind", "-u", ".", M], O + "/share-fd.txt"))
if QEXE:
    wm = "Z:" + M.replace("/", "\\") + "\\"
    wo = "Z:" + (O + "/share-w.txt").replace("/", "\\")
    cmds += [("names only", "wine", ["wine", QEXE, "in", wm, "out", wo, "all"], None),
             ("all columns", "wine", ["wine", QEXE, "in", wm, "out", wo, "all"] + COLS, None)]

walls = {(s, g, t): [] for s in shapes for g, t, _, _ in cmds}
try:
    for i in range(reps):
      for shape in shapes:
        for g, t, argv, stdout in cmds:
            mount(shape)
            try:
                sink = open(stdout, "wb") if stdout else subprocess.DEVNULL
                start = time.perf_counter()
                p = subprocess.run(argv, stdout=sink, stderr=subprocess.PIPE)
                walls[shape, g, t].append(time.perf_counter() - start)
                if stdout:
                    sink.close()
                if p.returncode != 0:
                    sys.exit(f"error: {' '.join(argv)} exited {p.returncode}\n{p.stderr.decode(errors='replace')}")
            finally:
                unmount()
        print(f"  share rep {i + 1}/{reps} done", file=sys.stderr)
except KeyboardInterrupt:
    sys.exit(130)

med = {k: statistics.median(v) for k, v in walls.items()}
print(f"\nshare ({delay} us a request, mounted afresh before each run), {reps} runs: median (fastest-slowest), seconds")
tools = [t for t in ("find", "fdfind") if any(k[2] == t for k in med)]
def cell(k):
    v = walls[k]
    return f"{statistics.median(v):6.3f} ({min(v):.3f}-{max(v):.3f})"
print(f"{'tree':6} {'group':12} {'quorvel':>22} " + " ".join(f"{t:>22}" for t in tools) + " " +
      " ".join(f"{'q/' + t:>9}" for t in tools) + f" {'slow/fast':>9}" + (f" {'wine':>22}" if QEXE else ""))
verdicts = []
targets = {("names only", "find"): 0.12, ("names only", "fdfind"): 0.5, ("all columns", "find"): 0.08}
for shape in shapes:
    for g in ("names only", "all columns"):
        k = (shape, g, "quorvel")
        q = med[k]
        cells = [cell((shape, g, t)) if (shape, g, t) in med else f"{'-':>22}" for t in tools]
        ratios = [f"{q / med[shape, g, t]:9.2f}" if (shape, g, t) in med else f"{'-':>9}" for t in tools]
        spread = max(walls[k]) / min(walls[k])
        wine = f" {cell((shape, g, 'wine'))}" if QEXE else ""
        print(f"{shape:6} {g:12} {cell(k):>22} " + " ".join(cells) + " " + " ".join(ratios) +
              f" {spread:9.2f}" + wine)
        for t in tools:
            if (g, t) in targets:
                r = q / med[shape, g, t]
                ok = r <= targets[g, t]
                verdicts.append(f"  {shape} {g}: median <= {targets[g, t]} x {t}: {'holds' if ok else 'MISSED'} ({r:.2f})")
        verdicts.append(f"  {shape} {g}: slowest <= 1.3 x fastest: {'holds' if spread <= 1.3 else 'MISSED'} ({spread:.2f})")
print("every run, in order (seconds):")
for k, v in walls.items():
    if v:
        print(f"  {k[0]:6} {k[1]:12} {k[2]:8} " + " ".join(f"{x:.3f}" for x in v))
print("targets:")
print("\n".join(verdicts))
EOF
