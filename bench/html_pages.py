#!/usr/bin/env python3
"""How the html report opens in a browser as the tree grows.

Usage: html_pages.py QUORVEL WORKDIR [ENTRIES...] [-- OPTIONS...]

For each size (default 20000 220000 2000000) makes a tree with make_tree.py
under WORKDIR (kept for the next run; put WORKDIR on tmpfs, /dev/shm, for the
largest), writes its html report with OPTIONS (default: html s t du), and
prints the page's size, the program's time and peak RSS, and the time headless
Chromium takes to load the page and give back its document (--dump-dom) with
the peak of its processes' memory together (their proportional set size). A split listing is measured by its index
page and by its largest part. With "search" among the options it also types two queries into the page
opened (the index of a split listing, which searches every page) and prints
their milliseconds. Each browser run starts with a fresh profile.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "report"))
from html_search_test import Browser  # noqa: E402  the DevTools client of the tests


def run_measured(command):
    """Runs command; returns (seconds, its peak RSS in MiB) as GNU time tells
    them (a forked Python's own pages would count in its rusage)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.monotonic()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.monotonic() - start
        return seconds, int(report.read().split()[-1]) / 1024


def group_pss_mib(group):
    """The proportional set size of the processes of one process group
    together (shared pages counted once), MiB."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                if int(f.read().rsplit(")", 1)[1].split()[2]) != group:
                    continue
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except (OSError, IndexError, ValueError):
            pass
    return total / 1024


def browser_load(page):
    """Seconds until headless Chromium has loaded page and dumped its DOM, and
    the peak of the proportional set size of all its processes together (MiB,
    sampled every 50 ms)."""
    profile = tempfile.mkdtemp(prefix="qv-bench-profile-")
    try:
        with open(os.devnull, "w") as sink:
            start = time.monotonic()
            browser = subprocess.Popen([
                "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--timeout=600000", "--dump-dom",
                "file://" + page], stdout=sink, stderr=subprocess.DEVNULL,
                start_new_session=True)
            peak = 0.0
            while browser.poll() is None:
                peak = max(peak, group_pss_mib(browser.pid))
                time.sleep(0.05)
            seconds = time.monotonic() - start
            if browser.returncode != 0:
                raise SystemExit(f"chromium failed on {page}")
            return seconds, peak
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def search_times(page):
    """Milliseconds of the first query typed into page's search box (which
    folds the names) and of a second one."""
    profile = tempfile.mkdtemp(prefix="qv-bench-profile-")
    browser = Browser(profile)
    try:
        browser.open("file://" + page)
        times = []
        for query in ("report", "ソース"):
            times.append(browser.evaluate(
                "(function () { var i = document.querySelector('#q input');"
                " var t = performance.now(); i.value = " + repr(query) + ";"
                " i.dispatchEvent(new Event('input'));"
                " return performance.now() - t; })()"))
        return times
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def megabytes(size):
    return f"{size / 1e6:.1f} MB" if size >= 100000 else f"{size / 1e3:.0f} kB"


def folder_size(path):
    total = 0
    for root, _, files in os.walk(path):
        total += sum(os.path.getsize(os.path.join(root, f)) for f in files)
    return total


def main():
    args = sys.argv[1:]
    options = ["html", "s", "t", "du"]
    if "--" in args:
        options = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    quorvel, workdir, sizes = args[0], args[1], [int(a) for a in args[2:]]
    sizes = sizes or [20000, 220000, 2000000]
    print(f"options: {' '.join(options)}; load = chromium --dump-dom; machine: "
          f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
    blank = os.path.join(workdir, "blank.html")
    with open(blank, "w") as f:
        f.write("<!DOCTYPE html><title>blank</title>\n")
    load, browser = browser_load(blank)
    print(f"a blank page: load {load:.1f} s, browser {browser:.0f} MiB")
    header = ("| entries | page | parts | program s | program MiB | load s | browser MiB |"
              " largest part | part load s | part MiB |")
    rule = "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    if "search" in options:
        # On the page opened: the index of a split listing searches every page.
        header += " search ms, first / next |"
        rule += "---:|"
    print(header)
    print(rule)
    for entries in sizes:
        tree = os.path.join(workdir, f"tree-{entries}")
        if not os.path.isdir(tree):
            subprocess.run([sys.executable, os.path.join(HERE, "make_tree.py"), tree,
                            str(entries)], check=True, stdout=subprocess.DEVNULL)
        out = os.path.join(workdir, f"page-{entries}.html")
        seconds, rss = run_measured([quorvel, "in", tree + "/", "out", out, "all"] + options)
        load, browser = browser_load(out)
        parts_dir = out[:-len(".html")] + "_files"
        cells = [f"{entries:,}", megabytes(os.path.getsize(out))]
        if os.path.isdir(parts_dir):
            pages = sorted((p for p in os.listdir(parts_dir) if p.endswith(".html")),
                           key=lambda p: os.path.getsize(os.path.join(parts_dir, p)))
            largest = os.path.join(parts_dir, pages[-1])
            part_load, part_browser = browser_load(largest)
            cells += [f"{len(pages)} ({folder_size(parts_dir) / 1e6:.0f} MB)"]
            tail = [megabytes(os.path.getsize(largest)), f"{part_load:.1f}",
                    f"{part_browser:.0f}"]
        else:
            cells += ["-"]
            tail = ["-", "-", "-"]
        cells += [f"{seconds:.1f}", f"{rss:.0f}", f"{load:.1f}", f"{browser:.0f}"] + tail
        if "search" in options:
            first, second = search_times(out)
            cells += [f"{first:.0f} / {second:.0f}"]
        print("| " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
