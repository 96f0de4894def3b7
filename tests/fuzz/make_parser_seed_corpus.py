#!/usr/bin/env python3
"""Writes the seed inputs of one of the parser fuzz targets into a folder.

usage: make_parser_seed_corpus.py <target> <corpus-folder>

target is one of: fuzz_invoke_request, fuzz_command_arguments,
fuzz_deep_link, fuzz_window_state_file, fuzz_download_name,
fuzz_runnable_file. Each seed is in the target's
own input format (see the comment at the top of its source).
"""
import json
import os
import sys


def command_arguments():
    args = [
        {}, {"count": 3}, {"count": None}, {"count": -1}, {"count": 9223372036854775807},
        {"count": 9223372036854775808}, {"count": 1.5}, {"count": "3"},
        {"title": "Pedido", "body": "Novo pedido #42"}, {"title": "", "body": ""},
        {"title": "só título"}, {"title": 1, "body": []}, {"url": "https://zelvo.com.br/"},
        {"url": "mailto:a@b.c"}, {"url": None}, [1, 2], "text", 7, None,
    ]
    seeds = [b"j" + json.dumps(a, ensure_ascii=False, separators=(",", ":")).encode() for a in args]
    seeds += [b"", b"j{}", b"jnull", b"b[1,2,255]", b"b[]", b"b[256]", b"b{}", b"{}",
              b'j{"title":"a\\u0000","body":"\\ud83d\\ude00"}',
              b'j{"count":1e3}', b'j{"count":-9223372036854775809}', b'j{"count":1,"count":"x"}', b"jnot json"]
    return seeds


def invoke_request():
    heads = [
        ("http://127.0.0.1:18431/panel/", '"notify"'),
        ("https://zelvo.com.br/", '"set_badge"'),
        ("", '"plugin:shell|toggle_maximize"'),
        ("about:blank", json.dumps("x" * 100)),
        ("https://zelvo.com.br/", '"sh\\u0065ll:print"'),
        ("https://zelvo.com.br/", "1"),
    ]
    seeds = []
    for page, command in heads:
        for arguments in command_arguments()[:12]:
            seeds.append(page.encode() + b"\n" + command.encode() + b"\n" + arguments)
    seeds.append(b"https://zelvo.com.br/\n\"notify\"")
    seeds.append(b"\n\n")
    return seeds + command_arguments()


def deep_link():
    lines = [
        ["zelvo-desktop", "zelvo://panel/orders/42?tab=items#top"],
        ["zelvo-desktop", "--gapplication-service", "ZELVO://panel/a/../b", "zelvo://panel"],
        ["zelvo-desktop", "zelvo://panel/%2e%2e/admin", "https://evil.example/", "C:\\x"],
        ["zelvo-desktop", "zelvo://panel/a\\..\\..\\admin", "zelvo://user:pw@panel:1/x"],
        ["zelvo-desktop", "zelvo://other/x", "zelvo:panel/x", "zelvo:///panel", "mailto:a@b"],
        ["zelvo-desktop", "zelvo://panel/ação?q=1 2", "zelvo://panel//x//y"],
        ["./app"],
    ]
    seeds = []
    for choice in range(5):
        for line in lines:
            seeds.append(bytes([choice]) + "\n".join(line).encode())
    return seeds


def window_state_file():
    main = {"width": 1200, "height": 800, "x": 10, "y": -20, "maximized": False,
            "fullscreen": False, "decorated": True}
    documents = [
        {"main": main},
        {"main": {k: v for k, v in main.items() if k not in ("x", "y")}},
        {"main": main, "-hidden": main, "backoffice": dict(main, maximized=True, width=0.5)},
        {"main": dict(main, x=None)}, {"main": dict(main, width=-1)}, {"main": dict(main, decorated=1)},
        {"main": dict(main, width=1e308, height=5e-324, x=-0.0)}, {"main": dict(main, y=18446744073709551615)},
        {"": main}, [main], "main",
    ]
    seeds = [json.dumps(d, indent=2).encode() for d in documents]
    seeds += [b"", b"{", b'{"main":{"x":1}}', b'{"m\\u00e3o":{}}', b'{"main":' + json.dumps(main).encode() + b',"main":{}}']
    return seeds


def download_name():
    names = ["report.pdf", "../../evil.sh", "..\\..\\evil.bat", "/etc/passwd", ".bashrc", "...hidden", "",
             "..", "   ", "dir/", " spaced name.txt ", "line\nbreak\t.txt", "relatório final.pdf",
             "a" * 300 + ".tar.gz", "ç" * 200 + ".pdf", "x" * 239 + " .pdf", "name." + "e" * 300,
             "\x7f.\x01", "report (1).pdf"]
    return [n.encode("utf-8") for n in names] + [b"\xff\xfe.pdf", b"a" * 238 + b"\xc3"]


def runnable_file():
    names = [b"fatura.pdf.desktop", b"instalar.sh", b"Ferramenta.AppImage", b"nota-fiscal.pdf.exe",
             b"NOTA.EXE. ", b"relatorio.pdf", b"notas.txt", b"programa", b"app.jar", b"x.tar.gz"]
    contents = [b"", b"%PDF-1.7\n", b"\x7fELF\x02\x01\x01", b"#!/bin/sh\necho oi\n", b"#!important",
                b"MZ" + b"\x00" * 58 + b"\x40\x00\x00\x00" + b"PE\x00\x00"]
    return [name + b"\x00" + content for name in names for content in contents] + names


TARGETS = {
    "fuzz_invoke_request": invoke_request,
    "fuzz_command_arguments": command_arguments,
    "fuzz_deep_link": deep_link,
    "fuzz_window_state_file": window_state_file,
    "fuzz_download_name": download_name,
    "fuzz_runnable_file": runnable_file,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in TARGETS:
        sys.exit(__doc__)
    corpus = sys.argv[2]
    os.makedirs(corpus, exist_ok=True)
    seeds = TARGETS[sys.argv[1]]()
    for number, seed in enumerate(seeds):
        with open(os.path.join(corpus, "seed-%04d" % number), "wb") as out:
            out.write(seed)
    print("%d seeds written to %s" % (len(seeds), corpus))


if __name__ == "__main__":
    main()
