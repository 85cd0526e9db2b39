#!/usr/bin/env python3
"""The search box of the html report in headless Chromium, driven through
the DevTools protocol over --remote-debugging-pipe: a query is typed into
the box and the results read back. On one page a result opens the folders
of its entry; on the index of a split listing (quorvel_paged) a result links
to the page and place of its entry, where that entry is shown. With scripts
off the page has no box.

Usage: html_search_test.py QUORVEL QUORVEL_PAGED [CHROMIUM]
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.parse

CHROMIUM = shutil.which("chromium")

FILES = ["src/lib/Util.c", "src/lib/util.h", "src/main.c", "docs/README.md",
         "資料/ｶﾀｶﾅ.txt", "資料/表計算/売上.csv", "Ｆｕｌｌ.txt"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


class Browser:
    """Headless Chromium and one tab, spoken to through the pipe: each
    message a JSON object ended by a NUL byte."""

    def __init__(self, profile, chromium=None):
        to_browser, self.commands = os.pipe()
        self.replies, from_browser = os.pipe()

        def descriptors():
            # The browser reads fd 3 and writes fd 4; dup2 onto a descriptor
            # that is already the one leaves it closed on exec.
            reading, writing = os.dup(to_browser), os.dup(from_browser)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [chromium or CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-pipe", f"--user-data-dir={profile}", "about:blank"],
            preexec_fn=descriptors, close_fds=False, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser)
        os.close(from_browser)
        self.next_id = 0
        self.pending = b""
        self.events = []
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        self.send("Page.enable", session=True)

    def send(self, method, params=None, session=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]
            self.events.append(reply)

    def receive(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.replies, 65536)
            if not chunk:
                raise RuntimeError("the browser went away")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def open(self, url):
        self.events = []
        self.send("Page.navigate", {"url": url}, session=True)
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events):
            self.events.append(self.receive())

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True}, session=True)
        return result["result"].get("value")

    def type_query(self, text):
        """Types text into the search box (emptied first); the results."""
        self.evaluate("var i = document.querySelector('#q input'); i.value = ''; i.focus()")
        self.send("Input.insertText", {"text": text}, session=True)
        return self.evaluate("Array.from(document.querySelectorAll('#q ol a'))"
                             ".map(a => [a.textContent, a.getAttribute('href')])")

    def close(self):
        # The browser's helper processes write into the profile too: the
        # whole group goes, not the first process alone.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self.commands)
        os.close(self.replies)


def shown_entry():
    """The name of the entry shown after a result was followed, and whether
    every folder around it is open."""
    return ("(function () { var li = document.querySelector('li.hit'); if (!li) return null;"
            " var open = true; for (var p = li.parentElement; p; p = p.parentElement)"
            " if (p.tagName === 'DETAILS' && !p.open) open = false;"
            " return [li.lastChild.textContent, open]; })()")


def check_one_page(browser, page):
    browser.open("file://" + page)
    cases = [
        # query, the paths found
        ("util", ["src/lib/Util.c", "src/lib/util.h"]),
        ("ＵＴＩＬ.Ｃ", ["src/lib/Util.c"]),
        ("カタカナ", ["資料/ｶﾀｶﾅ.txt"]),
        ("full", ["Ｆｕｌｌ.txt"]),
        ("表計", ["資料/表計算/"]),
        ("nothing here", []),
    ]
    for query, paths in cases:
        results = browser.type_query(query)
        check([text for text, _ in results] == paths, f"{query}: {results}")
    # A result opens its folders, closed by hand first.
    browser.type_query("売上")
    found = browser.evaluate(
        "document.querySelectorAll('details').forEach(d => d.open = false);"
        " document.querySelector('#q ol a').click();" + shown_entry())
    check(found == ["売上.csv", True], f"shown after a click: {found}")
    check(browser.evaluate("document.querySelector('#q span').textContent") == "1 件",
          "the count of results")


def check_split_index(browser, index):
    browser.open("file://" + index)
    results = browser.type_query("UTIL")
    check([text for text, _ in results] == ["src/lib/Util.c", "src/lib/util.h"],
          f"split index: {results}")
    for text, href in results:
        browser.open(urllib.parse.urljoin("file://" + index, href))
        found = browser.evaluate(shown_entry())
        check(found == [text.rsplit("/", 1)[1], True], f"{href}: shows {found}")
    browser.open("file://" + index)
    results = browser.type_query("表計")
    check([text for text, _ in results] == ["資料/表計算/"], f"split index: {results}")


def main():
    global CHROMIUM
    quorvel, paged = sys.argv[1], sys.argv[2]
    CHROMIUM = sys.argv[3] if len(sys.argv) > 3 else CHROMIUM
    # A helper process killed with the browser may still be leaving the
    # profile as the folder is removed.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as work:
        root = os.path.join(work, "t")
        for relative in FILES:
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "wb").close()
        page = os.path.join(work, "page.html")
        index = os.path.join(work, "list.html")
        env = dict(os.environ, LC_ALL="C.UTF-8")
        subprocess.run([quorvel, "in", root + "/", "out", page, "html", "s", "search"],
                       check=True, env=env)
        subprocess.run([paged, "3", "in", root + "/", "out", index, "html", "s", "search"],
                       check=True, env=env)
        browser = Browser(os.path.join(work, "profile"))
        try:
            check_one_page(browser, page)
            check_split_index(browser, index)
            browser.send("Emulation.setScriptExecutionDisabled", {"value": True}, session=True)
            browser.open("file://" + page)
            check(browser.send("Runtime.evaluate", {
                "expression": "document.querySelectorAll('#q').length", "returnByValue": True},
                session=True)["result"].get("value") in (0, None), "a box with scripts off")
        finally:
            browser.close()
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("search found the names typed")


if __name__ == "__main__":
    main()
