#!/usr/bin/env python3
"""Writes seed inputs for fuzz_url_pattern from urlpatterntestdata.json.

usage: make_pattern_seed_corpus.py <urlpatterntestdata.json> <corpus-folder>

Each seed is the fuzz target's format: a mode byte (bit 0 dictionary form,
bit 1 ignoreCase, bit 2 with base URL), a byte of present dictionary
members, then NUL-separated fields. The data is third-party, so the corpus
is made at run time and never committed.
"""
import json
import os
import re
import sys

COMPONENTS = ["protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"]


def text(value):
    return value.encode("utf-8", "surrogatepass") if isinstance(value, str) else b""


def inputs_of(test):
    return [text(i) for i in test.get("inputs", []) if isinstance(i, str)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data_path, corpus = sys.argv[1], sys.argv[2]
    os.makedirs(corpus, exist_ok=True)
    with open(data_path, encoding="utf-8") as f:
        raw = f.read()
    # Lone surrogates stand for U+FFFD, as they do when a browser reads them.
    raw = re.sub(r"\\u[dD][89abAB][0-9a-fA-F]{2}(?!\\u[dD][c-fC-F])", r"\\uFFFD", raw)
    tests = [t for t in json.loads(raw) if isinstance(t, dict)]
    count = 0
    for test in tests:
        pattern = test.get("pattern", [])
        ignore_case = any(isinstance(p, dict) and p.get("ignoreCase") for p in pattern[1:])
        mode = 2 if ignore_case else 0
        fields = []
        present = 0
        if pattern and isinstance(pattern[0], dict):
            mode |= 1
            for i, name in enumerate(COMPONENTS):
                if name in pattern[0]:
                    present |= 1 << i
                fields.append(text(pattern[0].get(name, "")))
            if "baseURL" in pattern[0]:
                mode |= 4
                fields.append(text(pattern[0]["baseURL"]))
        elif pattern:
            fields.append(text(pattern[0]))
            if len(pattern) > 1 and isinstance(pattern[1], str):
                mode |= 4
                fields.append(text(pattern[1]))
        else:
            mode |= 1
            fields = [b""] * 8
        fields += inputs_of(test)
        with open(os.path.join(corpus, "seed-%04d" % count), "wb") as out:
            out.write(bytes([mode, present]) + b"\0".join(fields))
        count += 1
    print("%d seeds written to %s" % (count, corpus))


if __name__ == "__main__":
    main()
