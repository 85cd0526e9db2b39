#!/usr/bin/env python3
"""A split html listing read back: the program with pages of a few entries
(quorvel_paged) lists a small tree. Every page parses with Python's HTML
parser with each element closed in order, every link resolves to a page or a
file, every entry of the tree appears exactly once across the pages with its
directory's total right, the name lists give each entry's page and place,
pages of an earlier, larger listing go, a failed run leaves the index it
would have replaced, and standard output or a small tree keep one page.

Usage: html_pages_test.py QUORVEL_PAGED
"""
import collections
import html.parser
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

PAGED = sys.argv[1]
PAGE_ENTRIES = 4

# Relative path -> size; directories are those on the way.
FILES = {
    "a/one.txt": 1,
    "a/deep/er/two.txt": 2,
    "a/deep/er/three.txt": 3,
    "a/deep/four.txt": 4,
    "b/R&D <1>.txt": 5,
    "b/資料/売上.csv": 6,
    "c/empty/.keep": 0,
    "top.txt": 7,
    "zz.txt": 8,
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def expected_entries():
    """Every entry the listing holds ("dir/" for a directory) and each
    directory's total."""
    entries, totals = set(), collections.Counter()
    for path, size in FILES.items():
        parts = path.split("/")
        for depth in range(1, len(parts)):
            directory = "/".join(parts[:depth]) + "/"
            entries.add(directory)
            totals[directory] += size
        if not parts[-1].startswith("."):
            entries.add(path)
    return entries, totals


def share(directory, totals):
    """A directory's share of its parent's total, in percent to one decimal."""
    parent = directory[:directory.rstrip("/").rfind("/") + 1]
    whole = totals[parent] if parent else sum(FILES.values())
    return math.floor(totals[directory] * 1000 / whole + 0.5) / 10 if whole else 0.0


class Page(html.parser.HTMLParser):
    """One page: its elements closed in order, its links, and its entries
    with the path each lies on, the continued directories (class k) and the
    index's links (class x) told apart."""
    VOID = {"meta"}

    def __init__(self, path):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.links = []
        self.entries = []  # (path, total shown or None, bar's width or None)
        self.directories = []  # the names of the directories the parser is in
        self.item = None  # the entry being read: [classes, text, column, is directory]
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())
        self.close()
        check(not self.open, f"{path}: left open {self.open}")

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag not in self.VOID:
            self.open.append((tag, attrs.get("class")))
        if tag == "a":
            self.links.append(attrs["href"])
        if tag == "li":
            self.item = {"class": attrs.get("class"), "text": "", "column": None, "dir": False,
                         "bar": None}
        elif tag == "details" and self.item is not None:
            self.item["dir"] = True
        elif tag == "details" and self.item is None:
            # The listed directory, or one continued from the page before.
            self.item = {"class": "k", "text": "", "column": None, "dir": True, "bar": None}
        elif tag == "i" and self.item is not None:
            self.item["bar"] = float(re.fullmatch(r"width: *([0-9.]+)%", attrs["style"])[1])
        elif tag == "ul" and self.item is not None:
            # The contents of the directory just read follow.
            self.finish_item()
            self.directories.append(self.pending)

    def handle_endtag(self, tag):
        check(self.open and self.open[-1][0] == tag, f"</{tag}> closes {self.open[-1:]}")
        if self.open:
            self.open.pop()
        if tag == "ul" and self.directories:
            self.directories.pop()
        if tag == "li" and self.item is not None:
            self.finish_item()

    def handle_data(self, data):
        if self.item is None:
            return
        if self.open and self.open[-1] == ("span", "c"):
            if data.strip():
                self.item["column"] = data.strip()
        else:
            self.item["text"] += data

    def finish_item(self):
        item, self.item = self.item, None
        name = item["text"]
        if item["dir"]:
            name = name[1:-1] + "/"
        self.pending = name
        if item["class"] in ("k", "x"):
            return
        self.entries.append(("".join(self.directories[1:]) + name, item["column"], item["bar"]))


def run(page_entries, out, *options):
    return subprocess.run([PAGED, str(page_entries), "in", ROOT + "/", "out", out, *options],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, TZ="JST-9", LC_ALL="C.UTF-8"))


def numbered(folder, suffix):
    return sorted(int(n[:-len(suffix)]) for n in os.listdir(folder) if n.endswith(suffix))


def check_split(top):
    out = os.path.join(top, "list.html")
    folder = os.path.join(top, "list_files")
    # A first, larger listing leaves more pages than the second writes.
    result = run(2, out, "html", "search")
    check(result.returncode == 0, f"pages of 2: {result.stderr!r}")
    many = numbered(folder, ".html")
    result = run(PAGE_ENTRIES, out, "html", "du", "s", "search")
    check(result.returncode == 0, f"pages of {PAGE_ENTRIES}: {result.stderr!r}")
    pages = numbered(folder, ".html")
    check(len(pages) < len(many), f"pages {pages}, first {many}")
    check(pages == list(range(1, len(pages) + 1)), f"pages {pages}")
    check(numbered(folder, ".js") == pages, f"name lists {numbered(folder, '.js')}")

    entries, totals = expected_entries()
    seen = collections.Counter()
    on_page = {}
    index = Page(out)
    check(not index.entries, f"the index lists entries {index.entries}")
    for path, page in [(out, index)] + [
            (os.path.join(folder, f"{n}.html"), None) for n in pages]:
        page = page or Page(path)
        number = os.path.basename(path)
        on_page[number] = page.entries
        check(len(page.entries) <= PAGE_ENTRIES, f"{number}: {len(page.entries)} entries")
        for entry, column, bar in page.entries:
            seen[entry] += 1
            if entry.endswith("/"):
                check(column is not None and int(column.replace(",", "")) == totals[entry],
                      f"{entry}: total {column}, not {totals[entry]}")
                # A bar is blank where its page closed before its parent was
                # done; one drawn is the share of the parent's total.
                if bar:
                    check(bar == share(entry, totals), f"{entry}: bar {bar}%")
        for link in page.links:
            target = urllib.parse.urlsplit(link)
            if target.scheme:
                continue
            resolved = os.path.normpath(os.path.join(os.path.dirname(path),
                                                     urllib.parse.unquote(target.path)))
            check(os.path.isfile(resolved), f"{number}: {link} resolves to nothing")
    check(set(seen) == entries, f"entries {sorted(set(seen) ^ entries)} differ")
    check(all(n == 1 for n in seen.values()),
          f"more than once: {[e for e, n in seen.items() if n > 1]}")
    # The index's total of each top directory.
    top_totals = re.findall(r'<li class="x"><span class="c">([^<]*)<b><i style="width: *'
                            r'([0-9.]+)%"></i></b>  </span><a href="[^"]*">\[([^\]]*)\]',
                            open(out, encoding="utf-8").read())
    check(len(top_totals) == 3, f"top directories on the index: {top_totals}")
    for column, bar, name in top_totals:
        check(int(column.strip().replace(",", "")) == totals[name + "/"],
              f"index: {name} total {column}")
        check(float(bar) == share(name + "/", totals), f"index: {name} bar {bar}%")

    # Each name in a page's list is the entry at its place on that page.
    for n in pages:
        with open(os.path.join(folder, f"{n}.js"), encoding="utf-8") as f:
            for call in f.read().splitlines():
                match = re.fullmatch(r"Q\((\d+),(\d+),(.*)\);", call)
                check(match is not None, f"{n}.js: {call}")
                if not match:
                    continue
                page, first = int(match[1]), int(match[2])
                values = json.loads("[" + match[3] + "]")
                listed = on_page[f"{page}.html"]
                for offset, name in enumerate(values[1:]):
                    place = first + offset
                    check(place < len(listed) and listed[place][0] == values[0] + name,
                          f"{n}.js: {values[0] + name} not entry {place} of page {page}")


def check_failure_keeps_index(top):
    out = os.path.join(top, "list.html")
    with open(out, "w") as f:
        f.write("old")
    # A page that cannot take its name fails the run halfway.
    os.makedirs(os.path.join(top, "list_files", "2.html"))
    result = run(PAGE_ENTRIES, out, "html")
    check(result.returncode == 2, f"failed run: status {result.returncode}")
    with open(out) as f:
        check(f.read() == "old", "a failed run replaced the index")
    for name in os.listdir(os.path.join(top, "list_files")):
        path = os.path.join(top, "list_files", name)
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                check(f.read().endswith("</html>\r\n"), f"{name} is not whole")


def check_one_page(top):
    for options, out in ((("html",), "-"), (("html",), os.path.join(top, "small.html"))):
        result = run(PAGE_ENTRIES if out == "-" else 100, out, *options)
        check(result.returncode == 0, f"one page to {out}: {result.stderr!r}")
        page = result.stdout.decode() if out == "-" else open(out, encoding="utf-8").read()
        check(page.count("<li>") == len(expected_entries()[0]), f"{out}: not every entry")
    check(os.listdir(top) == ["small.html"], f"beside the one page: {os.listdir(top)}")


with tempfile.TemporaryDirectory() as work:
    ROOT = os.path.join(work, "t")
    for relative, size in FILES.items():
        path = os.path.join(ROOT, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"x" * size)
    for case in (check_split, check_failure_keeps_index, check_one_page):
        top = os.path.join(work, case.__name__)
        os.makedirs(top)
        case(top)

if failures:
    sys.exit(f"{len(failures)} failures")
print("split pages read back")
