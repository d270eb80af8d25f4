#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/) from the project's
own test data: the URL standard's test cases, and the cases of the unit tests of each parser.
It also writes tests/fuzz/url_expected.inc, the test data's expected result for each URL seed,
which url_fuzz checks. Run it again after those change; it replaces the corpora. The minisign seeds are signed with a
key made for the occasion (needs the minisign program); only its public half is kept.

usage: tests/fuzz/make_seeds.py [path of urltestdata.json]
"""
import base64
import io
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import warnings
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
CORPUS = HERE / "corpus"
EXE = b"MZ\x90\x00\x03\x00\x00\x00installer"


def write_corpus(target, seeds):
    """seeds: (name, bytes) pairs; the folder holds exactly these afterwards."""
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds:
        (folder / name).write_bytes(data)


def c_string(data):
    """A C++ string_view literal of any bytes (NULs included): octal escapes never run into the
    next character."""
    return '"' + "".join(chr(b) if 32 <= b < 127 and b not in b'"\\?' else f"\\{b:03o}"
                         for b in data) + '"sv'


def url_seeds(testdata):
    """The seeds, and the expected results of those drawn from the test data: for the text of a
    seed, read whole as an absolute URL or as its first line for base and the rest as input."""
    cases = [c for c in json.loads(testdata.read_text(encoding="utf-8")) if isinstance(c, dict)]
    seen, seeds, expected = set(), [], []
    for case in cases:
        text = (case["base"] + "\n" if case.get("base") else "") + case["input"]
        data = text.encode("utf-8", "surrogatepass")
        if data not in seen:
            seen.add(data)
            seeds.append((f"testdata-{len(seeds):03d}", data))
            result = ("true", "", "") if case.get("failure") else (
                "false", case["href"], case.get("origin", ""))
            expected.append((bool(case.get("base")), data) + result)
    shell = [
        "https://app.example.com@evil.example/", "https://app.example.com:443@evil.example/",
        "https://evil.example\\@app.example.com/", "HTTPS://APP.Example.COM/",
        "VIZUVOZIV://Chat/42", "https://example.com./", "http://0x7f000001/",
        "http://0177.0.0.1/", "http://%31%32%37.0.0.1/", "http://\uff11\uff12\uff17.0.0.1/",
        "http://[::ffff:127.0.0.1]/", "https://xn--nxasmq6b.example/", "https://b\u00fccher.example/",
        "https://app.bremholt.com/\nvizuvoziv://chat/42?x=1#top",
        "https://app.bremholt.com/a/b\n../../../c?d#e",
        "http://0x100.0xffffff/", "http://0xffffffff/", "http://4294967295/", "http://0x/",
        "http://1.2.3.0x/", "http://00000000000377.0/", "http://1.2.3.4./", "http://1.2.3.4.5/",
        "http://256.0.0.1/", "http://1.256.1/", "http://0x1.0x2.0x3.0x4/", "http://08/",
        "http://0.0.65536/", "http://0.0.65535/", "http://0.16777216/", "http://a.0x1g/",
    ]
    for i, text in enumerate(shell):
        seeds.append((f"shell-{i:02d}", text.encode("utf-8")))
    return seeds, expected


def write_url_expected(expected):
    lines = ["// Written by make_seeds.py from the URL standard's test data; do not edit.",
             "// {with base, seed text, failure, href, origin (\"\" when not given)}"]
    for with_base, data, failure, href, origin in expected:
        lines.append(f"{{{'true' if with_base else 'false'}, {c_string(data)}, {failure}, "
                     f"{c_string(href.encode())}, {c_string(origin.encode())}}},")
    (HERE / "url_expected.inc").write_text("\n".join(lines) + "\n", encoding="utf-8")


DEEP_LINKS = [
    "vizuvoziv://chat/42?x=1#top", "vizuvoziv://chat/", "vizuvoziv://chat", "vizuvoziv:/x",
    "vizuvoziv://user:pw@chat:99/a?q=%20b#frag", "vizuvoziv://",
    "vizuvoziv://chat/%2F%2Fevil.example", "vizuvoziv://chat/..\\..\\x",
    "vizuvoziv://chat/" + "a" * 300, "vizuvoziv:@evil.example/x", "vizuvoziv::8443/x",
    "vizuvoziv:evil.example", "vizuvoziv:.evil.example/", "VIZUVOZIV://chat/1",
    "vizuvoziv://[::1]:8080/x", "vizuvoziv://chat/%2e%2E/./x?y='z", "vizuvoziv://a\"b`{}/c",
    "vizuvoziv://../x", "vizuvoziv:/.//evil.example/x", "vizuvoziv:?q", "vizuvoziv:#f",
    "vizuvoziv://\u00f8/\U0001f600", "https://evil.example/x?y", "file:///etc/passwd",
]

HANDOFFS = [
    b"C:\\Work|corvel.exe\0", b"C:\\Work|corvel.exe|vizuvoziv://a|b\0", b"W|prog|\0",
    b"W|prog||x\0", b"|prog\0", b"C:\\a|b|prog\0", b"W\0",
    "/home/J\u00fcrgen|prog|vizuvoziv://\u00f8/\U0001f600\0".encode("utf-8"), b"just text\0", b"",
    b"\0", b"|\0", b"||\0", b"W|a\0|b\0", b"W|a|b", b"\xffW|a\xc3\0", b"W\xe2\x82|x\0",
    b"\xf0\x9f\x98|\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xf4\x8f\xbf\xbf\0",
    b"W|\xc1\xbf|\xe0\x80\xaf|\xe0\x9f\xbf|\xf0\x80\x80\xaf|\xf0\x8f\xbf\xbf|\xf5\x80|\xfe\xff\0",
    b"W|\xc2\x80\xdf\xbf|\xe0\xa0\x80\xef\xbf\xbf|\xf0\x90\x80\x80|\xed\x9f\xbf\xee\x80\x80\0",
    b"W|\x80\xbf|\xc2|\xe1\x80|\xf1\x80\x80|a\xc3\0",
]

ENTRY = '{"url": "https://dl.test/a.exe", "signature": "c2ln"}'
MANIFESTS = {
    "per-platform": '{"version": "0.6.0", "platforms": {"windows-x86_64": ' + ENTRY + "}}",
    "per-platform-nsis": '{"version": "0.6.0", "platforms": {"windows-x86_64-nsis": ' + ENTRY +
                         ', "windows-x86_64": {"url": "https://dl.test/b.exe", "signature": "b"},'
                         ' "linux-x86_64-appimage": ' + ENTRY + "}}",
    "single": '{"version": "1.0.0", "url": "https://dl.test/x", "signature": "s"}',
    "name": '{"name": "1.0.0", "url": "https://dl.test/x", "signature": "s"}',
    "every-v": '{"version": "vvv0.6.0-rc.1+b.007", "url": "https://dl.test/x", "signature": "s"}',
    "nulls": '{"version": "1.0.0", "notes": null, "pub_date": null, "platforms": null, '
             '"url": "https://dl.test/x", "signature": "s"}',
    "unknown-members": '{"version": "1.0.0", "extra": {"a": 1, "a": 2}, "url": "https://dl.test/x",'
                       ' "signature": "s"}',
    "array": '["1.0.0", "notes", "2024-05-01T10:00:00Z", null, "https://dl.test/x", "s"]',
    "array-platforms": '["v2.0.0", null, null, {"linux-x86_64": ' + ENTRY + "}, null, null]",
    "pub-date": '{"version": "1.0.0", "pub_date": "2024-02-29t23:59:60.123+05:30", '
                '"url": "https://dl.test/x", "signature": "s"}',
    "entry-extra": '{"version": "1.0.0", "platforms": {"p": {"url": "https://x.test/", '
                   '"signature": "s", "size": 3}}}',
    "both-forms": '{"version": "0.6.0", "notes": "n", "pub_date": "2024-05-01T10:00:00Z", '
                  '"url": "https://top.test/x", "signature": "top", '
                  '"platforms": {"windows-x86_64": {"url": "https://p.test/y", "signature": "p"}}}',
    "version-and-name": '{"version": "1.0.0", "name": "1.0.0", "url": "https://dl.test/x", '
                        '"signature": "s"}',
    "duplicate-url": '{"version": "1.0.0", "url": "https://dl.test/x", "url": "https://dl.test/x",'
                     ' "signature": "s"}',
    "duplicate-key": '{"version": "1.0.0", "platforms": {"p": ' + ENTRY + ', "p": ' + ENTRY + "}}",
    "duplicate-in-entry": '["1.0.0", null, null, {"p": {"url": "https://a.test/", '
                          '"signature": "s", "signature": "t"}}, null, null]',
    "not-semver": '{"version": "1.0", "url": "https://dl.test/x", "signature": "s"}',
    "upper-v": '{"version": "V1.0.0", "url": "https://dl.test/x", "signature": "s"}',
    "leading-zero": '{"version": "1.02.0-01", "url": "https://dl.test/x", "signature": "s"}',
    "bad-date": '{"version": "1.0.0", "pub_date": "2023-02-29T00:00:00Z", '
                '"url": "https://dl.test/x", "signature": "s"}',
    "no-signature": '{"version": "1.0.0", "url": "https://dl.test/x"}',
    "relative-url": '{"version": "1.0.0", "url": "/x", "signature": "s"}',
    "bad-top-url": '{"version": "1.0.0", "url": "nope", "platforms": {}}',
    "entry-without-signature": '{"version": "1.0.0", "platforms": {"p": {"url": "https://a.test/"}}}',
    "array-of-five": '["1.0.0", null, null, null, "https://dl.test/x"]',
    "escapes": '{"version": "\\u0076\\u0030.6.0", "url": "https://dl.test/\\u00e9", '
               '"signature": "\\ud83d\\ude00"}',
    "every-key": '{"version": "1.0.0", "platforms": {' + ", ".join(
        f'"{os}-{arch}{kind}": {{"url": "https://dl.test/{os}/{arch}{kind}", "signature": "s"}}'
        for os in ("windows", "linux", "darwin") for arch in ("x86_64", "aarch64", "i686", "armv7")
        for kind in ("", "-deb", "-rpm", "-appimage", "-msi", "-nsis")) + "}}",
    "odd-keys": '{"version": "1.0.0", "platforms": {"": ' + ENTRY + ', "windows-x86_64-": ' +
                ENTRY + ', "Linux-x86_64": ' + ENTRY + ', "linux-x86_64-appimage-": ' + ENTRY +
                ', "\\u00e9-\\ud83d\\ude00": ' + ENTRY + "}}",
    "array-every-key": '["1.0.0", null, null, {"darwin-aarch64": ' + ENTRY +
                       ', "linux-armv7-deb": ' + ENTRY + '}, "https://x.test/", null]',
    "deep": '{"version": "1.0.0", "extra": ' + "[" * 64 + "]" * 64 +
            ', "url": "https://dl.test/x", "signature": "s"}',
}


LOCAL = "corvel://shell.localhost/offline.html"


def call(command="window.title", args="{}", id_="1", address=LOCAL, extra=""):
    return (f'{{"command":{json.dumps(command)},"args":{args},"id":{id_},'
            f'"address":{json.dumps(address)}{extra}}}')


def nested(depth):
    """args nested `depth` deep: {} is 1, {"a":{}} is 2."""
    return '{"a":' * (depth - 1) + "{}" + "}" * (depth - 1)


CALLS = {
    "granted": call(),
    "remote": call("image.new", '{"rgba":[1,2,3,4],"width":1,"height":1}', "9007199254740991",
                   "https://app.corvel.test/"),
    "every-window": call("window.inner-size", id_="35"),
    "webview-splash": call("webview.get-all-webviews", id_="6"),
    "path": call("path.join", '{"paths":["a","..","b\\u0000"]}', "2"),
    "event": call("event.emit", '{"event":"x","payload":{"a":[1,2,{"b":null}]}}', "3"),
    "local-port": call(address="corvel://shell.localhost:8080/"),
    "local-userinfo": call(address="corvel://u:p@SHELL.localhost/x"),
    "local-other-scheme": call(address="http://shell.localhost/"),
    "unparsable-address": call(address="corvel://[/"),
    "unknown-command": call("window.launch-missiles"),
    "args-32-deep": call(args=nested(32)),
    "args-33-deep": call(args=nested(33)),
    "args-deep-array": call(args='{"a":' + "[" * 31 + "]" * 31 + "}"),
    "id-max": call(id_="9007199254740991"),
    "id-over": call(id_="9007199254740992"),
    "id-2-64": call(id_="18446744073709551616"),
    "id-negative-zero": call(id_="-0"),
    "id-negative": call(id_="-1"),
    "id-float": call(id_="1.0"),
    "id-exponent": call(id_="1e3"),
    "repeated-command": call(extra=',"command":"window.title"'),
    "repeated-args": call(extra=',"args":{}'),
    "repeated-id": call(extra=',"id":2'),
    "repeated-address": call(extra=',"address":"https://app.corvel.test/"'),
    "repeated-nested": call(args='{"a":1,"a":2}'),
    "unknown-member": call(extra=',"extra":1'),
    "missing-member": '{"command":"window.title","args":{},"id":1}',
    "key-upper": call("Window.title"),
    "key-64": call("a" * 64),
    "key-65": call("a" * 65),
    "key-empty": call(""),
    "key-underscore": call("window.set_size"),
    "args-array": call(args="[]"),
    "address-number": call(extra="").replace(json.dumps(LOCAL), "7"),
    "not-object": "[1,2,3]",
    "escapes": call("window.title", '{"\\u0000":"\\ud83d\\ude00"}', "4",
                    "corvel://shell.localhost/\\u00e9"),
}


PLACEMENT_NAMES = ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
                   "decorated", "fullscreen"]


def placement_record(values, form="object", indent="    "):
    if form == "array":
        return json.dumps(values)
    members = [f'{indent}"{n}": {json.dumps(v)}' for n, v in zip(PLACEMENT_NAMES, values)]
    return "{\n" + ",\n".join(members) + "\n  }"


def placement_file(records):
    """records: (label, text of the record) pairs, written as the program writes its file."""
    if not records:
        return "{}"
    body = ",\n".join(f"  {json.dumps(label)}: {text}" for label, text in records)
    return "{\n" + body + "\n}"


MAIN = [1280, 840, 100, 80, 90, 70, False, True, True, False]
PLACEMENTS = {
    "one": [("main", placement_record(MAIN))],
    "many": [("main", placement_record(MAIN)), ("splash", placement_record(
        [460, 340, -1920, 0, -1920, 0, False, False, False, False])),
        ("other", placement_record([4294967295, 0, 2147483647, -2147483648, 0, 0,
                                    True, True, True, True]))],
    "array": [("main", placement_record(MAIN, "array"))],
    "mixed": [("a", placement_record(MAIN, "array")), ("b", placement_record(MAIN))],
    "escapes": [('quo"te\\back\tslash\u0001\n\u001f\u00e9\u20ac\ud83d\ude00', placement_record(MAIN))],
    "empty": [],
    "empty-label": [("", placement_record(MAIN))],
    "same-label-twice": [("main", placement_record(MAIN)),
                         ("main", placement_record([1, 2, 3, 4, 5, 6, True, True, True, True]))],
    "unknown-members": [("main", '{"extra": {"width": [1, {"x": 2}]}, "width": 1280, '
                                 '"height": 840, "x": 1, "y": 2, "prev_x": 3, "prev_y": 4, '
                                 '"maximized": false, "visible": true, "decorated": true, '
                                 '"fullscreen": false, "width2": null}')],
    "member-order": [("main", '{"fullscreen": false, "decorated": true, "visible": true, '
                              '"maximized": true, "prev_y": 0, "prev_x": 0, "y": -5, "x": -5, '
                              '"height": 700, "width": 1100}')],
    "missing-member": [("main", placement_record(MAIN)), ("b", '{"width": 1, "height": 2, '
                       '"x": 3, "y": 4, "prev_x": 5, "maximized": false, "visible": true, '
                       '"decorated": true, "fullscreen": false}')],
    "repeated-member": [("main", '{"width": 1, "width": 2, "height": 2, "x": 3, "y": 4, '
                                 '"prev_x": 5, "prev_y": 6, "maximized": false, "visible": true, '
                                 '"decorated": true, "fullscreen": false}')],
    "short-array": [("main", json.dumps(MAIN[:9]))],
    "long-array": [("main", json.dumps(MAIN + [0]))],
    "out-of-range": [("main", placement_record([4294967296, 840, 2147483648, 0, 0, 0,
                                                False, True, True, False]))],
    "negative-size": [("main", placement_record([-1, 840, 0, 0, 0, 0, False, True, True, False]))],
    "float": [("main", placement_record([1280.0, 840, 0, 0, 0, 0, False, True, True, False]))],
    "number-flag": [("main", placement_record([1280, 840, 0, 0, 0, 0, 0, True, True, False]))],
    "string-value": [("main", placement_record(["1280", 840, 0, 0, 0, 0, False, True, True,
                                                False]))],
    "null-record": [("main", "null")],
}


def placement_seeds():
    seeds = [(name + ".json", placement_file(records).encode("utf-8"))
             for name, records in PLACEMENTS.items()]
    seeds.append(("bom.json", b"\xef\xbb\xbf" + placement_file(PLACEMENTS["one"]).encode()))
    seeds.append(("top-array.json", b"[" + placement_record(MAIN, "array").encode() + b"]"))
    seeds.append(("trailing.json", placement_file(PLACEMENTS["one"]).encode() + b" {}"))
    return seeds


def zip_bytes(entries, comment=b""):
    """entries: (name, data, method, encrypted flag); names are written exactly as given."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, method, encrypted in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 1, 10, 0, 0))
            info.compress_type = method
            if encrypted:
                info.flag_bits |= 0x1
            z.writestr(info, data)
        z.comment = comment
    return out.getvalue()


def stored(name, data=b"1"):
    return (name, data, zipfile.ZIP_STORED, False)


ZIPS = {
    "single-exe": [stored("setup.exe", EXE)],
    "msi": [stored("readme.txt", b"r"), stored("pkg.msi", b"msi")],
    "byte-order": [stored("c.exe", EXE), stored("b.msi", b"m"), stored("a.exe", EXE)],
    "folders": [stored("setup.exe", EXE), stored("sub/", b""), stored("sub/data.bin", b"1234"),
                stored("sub/deeper/more/f.txt", b"f"), stored("z.exe", EXE)],
    "installer-only-in-folder": [stored("sub/"), stored("sub/setup.exe", EXE)],
    "folder-named-exe": [stored("setup.exe/", b""), stored("setup.exe/x")],
    "upper-case": [stored("SETUP.EXE", EXE), stored("pkg.MSI", b"m")],
    "dots-in-names": [stored("a..b"), stored("..a/b"), stored("./a"), stored("setup.exe.txt")],
    "parent": [stored("a.txt"), stored("../evil.exe", EXE)],
    "nested-parent": [stored("a.txt"), stored("sub/../../evil.exe", EXE)],
    "deep-parent": [stored("../" * 12 + "evil.exe", EXE)],
    "absolute": [stored("a.txt"), stored("/tmp/evil.exe", EXE)],
    "drive-letter": [stored("a.txt"), stored("C:evil.exe", EXE)],
    "backslash": [stored("a.txt"), stored("..\\evil.exe", EXE)],
    "empty-component": [stored("a//b.exe", EXE)],
    "parent-folder": [stored("../evil/")],
    "deflated": [stored("a.txt"), ("setup.exe", EXE * 4, zipfile.ZIP_DEFLATED, False)],
    "encrypted": [stored("a.txt"), ("setup.exe", EXE, zipfile.ZIP_STORED, True)],
    "duplicate": [stored("a.exe", b"MZ1"), stored("a.exe", b"MZ2")],
    "empty": [],
}


def zip_seeds():
    seeds = []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zipfile warns of the duplicate name it writes
        for name, entries in ZIPS.items():
            seeds.append((name + ".zip", zip_bytes(entries)))
    seeds.append(("commented.zip", zip_bytes([stored("setup.exe", EXE)], b"a comment")))
    # Lists of names, which the target writes into an archive itself.
    seeds.append(("names-folders", b"setup.exe\nsub/\nsub/data.bin\nsub/deeper/f.txt\nreadme.txt"))
    seeds.append(("names-installers", b"c.exe\nb.msi\na.exe\nSETUP.EXE\npkg.MSI"))
    seeds.append(("names-hostile", b"a.txt\n../evil.exe\n/tmp/evil.exe\nC:evil.exe\n..\\evil.exe"))
    return seeds


def minisign_seeds():
    packages = {
        "bytes": b"package bytes \x00\xff" + b"p" * 48,
        "zip": zip_bytes([stored("setup.exe", EXE)]),
        "exe": EXE,
        "empty": b"",
    }
    b64 = base64.b64encode
    seeds, sigs = [], {}
    with tempfile.TemporaryDirectory() as tmp:
        d = pathlib.Path(tmp)
        run = lambda *args: subprocess.run(["minisign", *args], cwd=d, check=True,
                                           stdout=subprocess.DEVNULL)
        run("-G", "-W", "-p", "a.pub", "-s", "a.key")
        run("-G", "-W", "-p", "b.pub", "-s", "b.key")
        key_a, key_b = (d / "a.pub").read_bytes(), (d / "b.pub").read_bytes()
        for name, package in packages.items():
            (d / name).write_bytes(package)
            for algorithm, flags in (("ED", []), ("Ed", ["-l"])):
                run("-S", *flags, "-s", "a.key", "-m", name, "-x", "sig",
                    "-t", f"corvel 0.6.0 {name}")
                sig = sigs[name, algorithm] = (d / "sig").read_bytes()
                seeds.append((f"{name}-{algorithm}", b64(key_a) + b"\n" + b64(sig) + b"\n" + package))
    crlf = sigs["bytes", "ED"].replace(b"\n", b"\r\n")
    seeds.append(("bytes-ED-crlf", b64(key_a) + b"\n" + b64(crlf) + b"\n" + packages["bytes"]))
    seeds.append(("other-key", b64(key_b) + b"\n" + b64(sigs["bytes", "Ed"]) + b"\n" +
                  packages["bytes"]))
    return seeds


def main():
    testdata = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                            ROOT.parent / "shared" / "fixtures" / "url" / "urltestdata.json")
    seeds, expected = url_seeds(testdata)
    write_corpus("url_fuzz", seeds)
    write_url_expected(expected)
    write_corpus("deep_link_fuzz",
                 [(f"link-{i:02d}", link.encode("utf-8")) for i, link in enumerate(DEEP_LINKS)])
    write_corpus("handoff_fuzz", [(f"message-{i:02d}", m) for i, m in enumerate(HANDOFFS)])
    write_corpus("manifest_fuzz",
                 [(name + ".json", text.encode("utf-8")) for name, text in MANIFESTS.items()])
    write_corpus("zip_fuzz", zip_seeds())
    write_corpus("minisign_fuzz", minisign_seeds())
    write_corpus("placement_fuzz", placement_seeds())
    write_corpus("command_call_fuzz",
                 [(name + ".json", text.encode("utf-8")) for name, text in CALLS.items()])


if __name__ == "__main__":
    main()
