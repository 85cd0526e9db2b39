#!/usr/bin/env python3
"""The diff of two random trees, computed here, against the program's.

Also checks that each form written from the saved listing (from) is the
report the walk wrote.

For each seed, builds a random tree, saves its JSON report with the real
program, changes it at random (files added, removed, grown, touched, made
read-only, directories added and removed whole, a file turned into a
directory and back) into a second tree, and has the program write the diff
in the text, CSV, JSON and HTML forms, with every column, totals and the
summary.
The model below computes the expected diff from the two trees alone and
renders each form; the program's must equal it byte for byte (text, CSV),
member for member (JSON) and item for item (HTML: marks, open folders,
names and old values). Names include a character with no code page 932
form and bytes that are no UTF-8.

Usage: diff_model_test.py QUORVEL [SEEDS]
"""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

QUORVEL = sys.argv[1]
SEEDS = int(sys.argv[2]) if len(sys.argv) > 2 else 12
BASE_TIME = 1034553903  # 2002/10/14 09:05:03 in Japan
POOL = [b"a", b"B", b"c.txt", b"D.dat", "\u00e9t\u00e9".encode(), "\u6f22\u5b57".encode(),
        b"m\xff", b"\xfe\xfd", b"z_1", "\U0001f642 smile".encode(), b"n10", b"n9"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(*arguments):
    env = dict(os.environ, TZ="JST-9")
    result = subprocess.run([QUORVEL, *arguments], env=env, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"{arguments}: {result.returncode} {result.stderr!r}")


def rank_of_names(top):
    """The walk's order of the pool's names, as the program lists them."""
    probe = os.path.join(top, b"probe")
    os.makedirs(probe)
    for name in POOL:
        open(os.path.join(probe, name), "wb").close()
    out = os.path.join(top, b"probe.json")
    run("in", probe + b"/", "out", out, "json")
    with open(out, "rb") as f:
        listed = json.loads(f.read().decode("utf-8", "surrogatepass"))
    names = [os.fsencode(e["name"]) for e in listed[0]["contents"]]
    return {name: i for i, name in enumerate(names)}


# A tree: name -> ("d", {children}) or ("f", size, time, read_only).
def random_tree(rng, depth):
    tree = {}
    for name in rng.sample(POOL, rng.randint(0, 6)):
        if depth < 3 and rng.random() < 0.35:
            tree[name] = ("d", random_tree(rng, depth + 1))
        else:
            tree[name] = ("f", rng.randint(0, 3000), BASE_TIME + rng.randint(0, 2) * 3600,
                          rng.random() < 0.15)
    return tree


def changed_tree(rng, tree, depth):
    new = {}
    for name, node in tree.items():
        roll = rng.random()
        if roll < 0.1:
            continue  # removed
        if roll < 0.15:
            # The other kind under the same name.
            new[name] = (("f", 5, BASE_TIME, False) if node[0] == "d" else
                         ("d", random_tree(rng, 3)))
            continue
        if node[0] == "d":
            new[name] = ("d", changed_tree(rng, node[1], depth + 1))
            continue
        _, size, mtime, read_only = node
        roll = rng.random()
        if roll < 0.15:
            size += rng.randint(1, 500)
        elif roll < 0.25:
            size = max(0, size - rng.randint(1, 500))
        elif roll < 0.35:
            mtime += 60
        elif roll < 0.4:
            read_only = not read_only
        new[name] = ("f", size, mtime, read_only)
    for name in POOL:
        if name not in new and rng.random() < 0.08:
            new[name] = (("d", random_tree(rng, 3)) if rng.random() < 0.3 else
                         ("f", rng.randint(0, 100), BASE_TIME, False))
    return new


def build(path, tree):
    os.makedirs(path)
    for name, node in tree.items():
        full = os.path.join(path, name)
        if node[0] == "d":
            build(full, node[1])
            continue
        _, size, mtime, read_only = node
        with open(full, "wb") as f:
            f.write(b"x" * size)
        os.utime(full, (mtime, mtime))
        if read_only:
            os.chmod(full, 0o444)


def total(tree):
    return sum(total(n[1]) if n[0] == "d" else n[1] for n in tree.values())


def attributes(node):
    return ("R" if node[3] else "") + "A"


def iso(seconds):
    t = time.gmtime(seconds + 9 * 3600)
    return time.strftime("%Y-%m-%dT%H:%M:%S+09:00", t)


def local(seconds):
    return time.strftime("%Y/%m/%d %H:%M:%S", time.gmtime(seconds + 9 * 3600))


class Counts:
    def __init__(self):
        self.added = self.removed = self.changed = self.bytes_added = self.bytes_removed = 0


def whole(tree, mark, counts, rank):
    """Every entry of tree, each marked mark."""
    entries = []
    for name, node in ordered(tree, rank):
        if mark == "+":
            counts.added += 1
        else:
            counts.removed += 1
        if node[0] == "d":
            entries.append(dict(name=name, dir=True, mark=mark, total=total(node[1]),
                                contents=whole(node[1], mark, counts, rank)))
        else:
            if mark == "+":
                counts.bytes_added += node[1]
            else:
                counts.bytes_removed += node[1]
            entries.append(dict(name=name, dir=False, mark=mark, node=node))
    return entries


def ordered(tree, rank):
    dirs = sorted((n for n in tree if tree[n][0] == "d"), key=rank.get)
    files = sorted((n for n in tree if tree[n][0] == "f"), key=rank.get)
    return [(n, tree[n]) for n in dirs + files]


def diff(old, new, counts, rank):
    """The entries of the diff of two directories, in the report's order."""
    entries = []
    for kind in ("d", "f"):
        names = {n for n in old if old[n][0] == kind} | {n for n in new if new[n][0] == kind}
        for name in sorted(names, key=rank.get):
            was = old.get(name) if name in old and old[name][0] == kind else None
            now = new.get(name) if name in new and new[name][0] == kind else None
            if was is None or now is None:
                side = {name: now or was}
                entries += whole(side, "+" if now else "-", counts, rank)
            elif kind == "d":
                contents = diff(was[1], now[1], counts, rank)
                if contents:
                    entries.append(dict(name=name, dir=True, mark=" ", total=total(now[1]),
                                        old_total=total(was[1]), contents=contents))
            else:
                change = {}
                if was[1] != now[1]:
                    change["size"] = was[1]
                    if now[1] > was[1]:
                        counts.bytes_added += now[1] - was[1]
                    else:
                        counts.bytes_removed += was[1] - now[1]
                if was[2] != now[2]:
                    change["time"] = was[2]
                if was[3] != now[3]:
                    change["attributes"] = attributes(was)
                if change:
                    counts.changed += 1
                    entries.append(dict(name=name, dir=False, mark="~", node=now, old=change))
    return entries


def shown(name):
    return name.decode("utf-8", "surrogateescape").encode("utf-8", "surrogateescape")


def column(size):
    return f"{size:,}".rjust(14) + "  "


def old_values(e):
    """What follows the name of an entry that changed: its old values."""
    if e["dir"]:
        return f"  (\u65e7 \u5408\u8a08 {e['old_total']:,})" if "old_total" in e else ""
    parts = []
    old = e.get("old", {})
    if "size" in old:
        parts.append(f"\u30b5\u30a4\u30ba {old['size']:,}")
    if "time" in old:
        parts.append(f"\u66f4\u65b0\u65e5\u6642 {local(old['time'])}")
    if "attributes" in old:
        parts.append(f"\u5c5e\u6027 {old['attributes']}")
    return f"  (\u65e7 {'、'.join(parts)})" if parts else ""


def html_items(entries):
    """Each entry of the page: its mark, kind, whether its folder is open,
    its name as the page shows it and its old values."""
    items = []
    for e in entries:
        name = e["name"].decode("utf-8", "replace")
        items.append((e["mark"], e["dir"], e["dir"] and e["mark"] == " ", name, old_values(e)))
        if e["dir"]:
            items += html_items(e["contents"])
    return items


def page_items(page):
    items = []
    pattern = re.compile(r'<li>(?:<span style="color: #\w+">([-+~])</span> |&nbsp; )'
                         r'(<details( open)?><summary>)?(?:<span class="c">.*?</span>)?'
                         r'(.*?)((?:  \(\u65e7 [^)]*\))?)(?:</summary>|</li>)')
    for line in page.splitlines():
        m = pattern.match(line)
        if m:
            name = m.group(4)
            if m.group(2):
                name = name[1:-1]  # a directory's [name]
            items.append((m.group(1) or " ", bool(m.group(2)), bool(m.group(3)), name, m.group(5)))
    return items


def render_text(root, entries, counts):
    lines = [b"[" + root + b"]"]

    def walk(entries, prefix):
        for i, e in enumerate(entries):
            last = i == len(entries) - 1
            head = prefix + ("\u2514" if last else "\u251c") + e["mark"] + " "
            if e["dir"]:
                old = f"  (\u65e7 \u5408\u8a08 {e['old_total']:,})" if "old_total" in e else ""
                lines.append((head + column(e["total"]) + "[").encode() + shown(e["name"]) +
                             ("]" + old).encode())
                walk(e["contents"], prefix + ("\u3000" if last else "\uff5c"))
                continue
            node = e["node"]
            after = old_values(e)
            lines.append((head + column(node[1]) + local(node[2]) + "  " + attributes(node) +
                          "  ").encode() + shown(e["name"]) + after.encode())

    walk(entries, "")
    lines.append(f"\u8ffd\u52a0 {counts.added:,}\u3001\u524a\u9664 {counts.removed:,}\u3001"
                 f"\u5909\u66f4 {counts.changed:,} (+{counts.bytes_added:,} \u30d0\u30a4\u30c8"
                 f"\u3001-{counts.bytes_removed:,} \u30d0\u30a4\u30c8)".encode())
    return b"".join(line + b"\n" for line in lines)


def render_csv(root, entries):
    rows = ["\ufeff\u72b6\u614b,\u30d1\u30b9,\u540d\u524d,\u7a2e\u985e,\u30b5\u30a4\u30ba,"
            "\u66f4\u65b0\u65e5\u6642,\u5c5e\u6027,\u65e7\u30b5\u30a4\u30ba,"
            "\u65e7\u66f4\u65b0\u65e5\u6642,\u65e7\u5c5e\u6027".encode()]
    states = {" ": "", "+": "\u8ffd\u52a0", "-": "\u524a\u9664", "~": "\u5909\u66f4"}

    def walk(entries, directory):
        for e in entries:
            state = states[e["mark"]].encode() + b","
            path = directory + shown(e["name"])
            if e["dir"]:
                old = str(e["old_total"]) if "old_total" in e else ""
                rows.append(state + path + b"," + shown(e["name"]) +
                            f",\u30c7\u30a3\u30ec\u30af\u30c8\u30ea,{e['total']:>20},,,{old},,"
                            .encode())
                walk(e["contents"], path + b"/")
                continue
            node, old = e["node"], e.get("old", {})
            olds = [str(old.get("size", "")), local(old["time"]) if "time" in old else "",
                    old.get("attributes", "")]
            rows.append(state + path + b"," + shown(e["name"]) +
                        f",\u30d5\u30a1\u30a4\u30eb,{node[1]},{local(node[2])},{attributes(node)},"
                        .encode() + ",".join(olds).encode())

    walk(entries, root)
    return b"".join(row + b"\n" for row in rows)


def check_json(got, entries, where):
    check(len(got) == len(entries), f"{where}: {len(got)} entries, expected {len(entries)}")
    marks = {"+": "added", "-": "removed", "~": "changed"}
    for g, e in zip(got, entries):
        name = os.fsencode(g["name"])
        at = f"{where}/{name!r}"
        check(name == e["name"], f"{at}: expected {e['name']!r}")
        check(g.get("change") == marks.get(e["mark"]), f"{at}: change {g.get('change')}")
        if e["dir"]:
            check(g["type"] == "directory" and g.get("size") == e["total"], f"{at}: {g}")
            check(g.get("oldSize") == e.get("old_total"), f"{at}: oldSize {g.get('oldSize')}")
            check_json(g["contents"], e["contents"], at)
            continue
        node, old = e["node"], e.get("old", {})
        want = {"size": node[1], "time": iso(node[2]), "attributes": attributes(node)}
        if "size" in old:
            want["oldSize"] = old["size"]
        if "time" in old:
            want["oldTime"] = iso(old["time"])
        if "attributes" in old:
            want["oldAttributes"] = old["attributes"]
        have = {k: v for k, v in g.items() if k not in ("type", "name", "change")}
        check(have == want, f"{at}: {have} != {want}")


def main():
    with tempfile.TemporaryDirectory() as top_text:
        top = os.fsencode(top_text)
        rank = rank_of_names(top)
        for seed in range(SEEDS):
            rng = random.Random(seed)
            old_tree = random_tree(rng, 0)
            new_tree = changed_tree(rng, old_tree, 0)
            old_root = os.path.join(top, b"old%d" % seed)
            new_root = os.path.join(top, b"new%d" % seed)
            build(old_root, old_tree)
            build(new_root, new_tree)
            saved = os.path.join(top, b"old%d.json" % seed)
            run("in", old_root + b"/", "out", saved, "json", "s", "t", "a")
            # Written again from the saved listing, each form is the walk's.
            for form in ([], ["p"], ["csv"], ["html"], ["utf8"]):
                walked, again = (os.path.join(top, n) for n in (b"walked.out", b"again.out"))
                run("in", old_root + b"/", "out", walked, "s", "t", "a", *form)
                run("from", saved, "out", again, "s", "t", "a", *form)
                with open(walked, "rb") as f, open(again, "rb") as g:
                    check(f.read() == g.read(), f"seed {seed}: from {form} differs from the walk")
            counts = Counts()
            entries = diff(old_tree, new_tree, counts, rank)
            root = new_root + b"/"
            common = ["s", "t", "a", "du", "utf8", "lf", "diff", saved]
            out = os.path.join(top, b"diff.out")
            run("in", root, "out", out, *common, "summary")
            with open(out, "rb") as f:
                got = f.read()
            want = render_text(root, entries, counts)
            check(got == want, f"seed {seed}: text\n{got.decode(errors='replace')}\n"
                  f"expected\n{want.decode(errors='replace')}")
            run("in", root, "out", out, *common, "csv")
            with open(out, "rb") as f:
                got = f.read()
            want = render_csv(root, entries)
            check(got == want, f"seed {seed}: csv\n{got.decode(errors='replace')}\n"
                  f"expected\n{want.decode(errors='replace')}")
            run("in", root, "out", out, *common, "html")
            with open(out, "rb") as f:
                page = f.read().decode("utf-8")
            check(page_items(page) == html_items(entries),
                  f"seed {seed}: html {page_items(page)} != {html_items(entries)}")
            summary = (f"\u8ffd\u52a0 {counts.added:,}\u3001\u524a\u9664 {counts.removed:,}")
            check(summary in page, f"seed {seed}: html without {summary}")
            run("in", root, "out", out, *common, "json")
            with open(out, "rb") as f:
                document = json.loads(f.read().decode("utf-8", "surrogatepass"))
            check_json(document[0]["contents"], entries, f"seed {seed}")
            want = {"type": "report", "added": counts.added, "removed": counts.removed,
                    "changed": counts.changed, "bytesAdded": counts.bytes_added,
                    "bytesRemoved": counts.bytes_removed}
            check(document[1] == want, f"seed {seed}: {document[1]} != {want}")
            for path in (old_root, new_root):
                subprocess.run(["chmod", "-R", "u+w", path], check=True)
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
