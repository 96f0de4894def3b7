#!/usr/bin/env python3
"""Writes one seed file per input of urltestdata.json into a folder.

usage: make_seed_corpus.py <urltestdata.json> <corpus-folder>

Inputs with a base become "input\\x01base", the form the fuzz target reads
as a pair. The data is third-party, so the corpus is made at run time and
never committed.
"""
import json
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data_path, corpus = sys.argv[1], sys.argv[2]
    os.makedirs(corpus, exist_ok=True)
    with open(data_path, encoding="utf-8") as f:
        tests = [t for t in json.load(f) if isinstance(t, dict)]
    for number, test in enumerate(tests):
        seed = test["input"]
        if test.get("base") is not None:
            seed += "\x01" + test["base"]
        with open(os.path.join(corpus, "seed-%04d" % number), "wb") as out:
            out.write(seed.encode("utf-8", "surrogatepass"))
    print("%d seeds written to %s" % (len(tests), corpus))


if __name__ == "__main__":
    main()
