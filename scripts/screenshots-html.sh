#!/usr/bin/env bash
# Takes the pictures of the html report in headless Chromium (Debian's
# chromium): the page of docs/sample-tree (docs/screenshots/html-report.png),
# the same with a name typed into its search box (html-search.png), and the
# index page of a listing large enough to be split, a name typed into it
# (html-index.png, a tree made by bench/make_tree.py).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake --preset linux >/dev/null
cmake --build --preset linux --target quorvel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TZ=JST-9 build/linux/quorvel in docs/sample-tree/ out "$work/sample.html" html s t a du f
TZ=JST-9 build/linux/quorvel in docs/sample-tree/ out "$work/search.html" html s t a du f search
python3 bench/make_tree.py "$work/share" 60000 >/dev/null
TZ=JST-9 build/linux/quorvel in "$work/share/" out "$work/share.html" html s t du search
python3 - "$work" <<'PY'
import base64
import os
import sys

sys.path.insert(0, "tests/report")
from html_search_test import Browser

work = sys.argv[1]
browser = Browser(os.path.join(work, "profile"))
try:
    for page, picture, query, height in (("sample.html", "html-report.png", None, 250),
                                         ("search.html", "html-search.png", "ut", 330),
                                         ("share.html", "html-index.png", "報告書_19", 330)):
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 760, "height": height, "deviceScaleFactor": 1, "mobile": False},
                     session=True)
        browser.open("file://" + os.path.join(work, page))
        if query:
            browser.type_query(query)
            browser.evaluate("window.scrollTo(0, 0)")
        shot = browser.send("Page.captureScreenshot", {"format": "png"}, session=True)
        with open(os.path.join("docs/screenshots", picture), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
finally:
    browser.close()
PY
ls -l docs/screenshots/html-*.png
