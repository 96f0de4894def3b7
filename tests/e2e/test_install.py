"""Installation: what `cmake --install` puts in a prefix, and whether the
desktop accepts it.

Into a temporary prefix go the binary, the desktop entry, the hicolor icons
(each as large as the folder it lies in says) and the AppStream metainfo. The
desktop entry passes desktop-file-validate and the metainfo passes
`appstreamcli validate --no-net`; the metainfo's launchable names the
installed entry, whose Icon names the installed icons. With the prefix's
share folder among the XDG data folders and no user associations, GIO names
the installed entry as the handler of zelvo: links, which needs the desktop
database that the install refreshes in the prefix. Finally the Debian package
built with `cpack -G DEB` holds the same files under /usr, where Debian
expects them, together with the manual page, the changelog and the copyright
file, all owned by root with the usual modes, and lintian finds neither an
error nor a warning in it (packaging/README.md says why the remaining
informational tags stay).
"""

import configparser
import os
import re
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import desktop
from desktop import check
import desktop_integration_support as support

ICON_SIZES = (32, 128, 256)
PACKAGE = "zelvo-desktop"

# A lintian tag line: "E: zelvo-desktop: no-copyright-file [context]".
# The application proper, which the launcher in bin/ loads for a first copy.
APP_MODULE = "zelvo-desktop-app.so"
LINTIAN_TAG = re.compile(r"^([EWIPXCO]): (\S+)(?: \S+)?: (\S+)(.*)$")


def package_files():
    """Every regular file the package installs, with the mode it must have."""
    files = {
        f"/usr/bin/{PACKAGE}": "-rwxr-xr-x",
        f"/usr/lib/{PACKAGE}/{APP_MODULE}": "-rw-r--r--",
        f"/usr/share/applications/{support.DESKTOP_ID}": "-rw-r--r--",
        f"/usr/share/metainfo/{support.APP_ID}.metainfo.xml": "-rw-r--r--",
        f"/usr/share/man/man1/{PACKAGE}.1.gz": "-rw-r--r--",
        f"/usr/share/doc/{PACKAGE}/copyright": "-rw-r--r--",
        f"/usr/share/doc/{PACKAGE}/changelog.gz": "-rw-r--r--",
    }
    for size in ICON_SIZES:
        files[f"/usr/share/icons/hicolor/{size}x{size}/apps/{support.APP_ID}.png"] = "-rw-r--r--"
    return files


def build_dir():
    """The build folder the binary under test comes from."""
    given = os.environ.get("ZELVO_BUILD_DIR")
    if given:
        return Path(given)
    folder = Path(desktop.app_binary()).resolve().parent
    while folder != folder.parent:
        if (folder / "CMakeCache.txt").exists():
            return folder
        folder = folder.parent
    desktop.skip("cannot find the build folder of the binary under test")


def run(args, env=None, cwd=None, timeout=300):
    result = subprocess.run(args, capture_output=True, text=True, env=env, cwd=cwd, timeout=timeout,
                            stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout + result.stderr


def clean_env(prefix, scratch):
    """An environment where only the prefix provides applications: the test bed's data folders
    (the machine's, without its desktop entries) follow it."""
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    for variable, name in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"), ("HOME", "home")):
        folder = scratch / name
        folder.mkdir(exist_ok=True)
        env[variable] = str(folder)
    env["XDG_DATA_DIRS"] = f"{prefix}/share:{os.environ.get('XDG_DATA_DIRS') or '/usr/share'}"
    # GIO skips a desktop entry whose Exec program is not on the PATH.
    env["PATH"] = f"{prefix}/bin:{env.get('PATH', '/usr/bin:/bin')}"
    return env


def png_size(path):
    data = path.read_bytes()[:24]
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    check(parser.has_section("Desktop Entry"), f"{path} has no [Desktop Entry] group")
    return parser["Desktop Entry"]


def check_installed_files(prefix):
    share = prefix / "share"
    binary = prefix / "bin" / "zelvo-desktop"
    check(binary.is_file() and os.access(binary, os.X_OK), f"{binary} is missing or not executable")
    module = next(prefix.glob(f"lib*/{PACKAGE}/{APP_MODULE}"), None)
    check(module is not None and module.is_file(), f"the application module {APP_MODULE} was not installed")
    entry_path = share / "applications" / support.DESKTOP_ID
    check(entry_path.is_file(), f"the desktop entry {entry_path} was not installed")
    metainfo = share / "metainfo" / f"{support.APP_ID}.metainfo.xml"
    check(metainfo.is_file(), f"the AppStream metainfo {metainfo} was not installed")
    for size in ICON_SIZES:
        icon = share / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{support.APP_ID}.png"
        check(icon.is_file(), f"the {size}x{size} icon {icon} was not installed")
        check(png_size(icon) == (size, size),
              f"{icon} is {png_size(icon)[0]}x{png_size(icon)[1]}, not {size}x{size}")
    for document in (f"doc/{PACKAGE}/copyright", f"doc/{PACKAGE}/changelog.gz"):
        check((share / document).is_file(), f"{share / document} was not installed")
    manual = share / "man" / "man1" / f"{PACKAGE}.1.gz"
    check(manual.is_file(), f"the manual page {manual} was not installed")
    if shutil.which("man"):
        # As lintian renders it: groff's complaints go to standard error.
        rendered = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(manual)],
                                  capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
        check(rendered.returncode == 0 and not rendered.stderr.strip(),
              f"man reports problems in {manual.name} (status {rendered.returncode}):\n{rendered.stderr[-2000:]}")
    else:
        support.log("man is missing: the manual page is not rendered")
    return entry_path, metainfo


def check_desktop_entry(entry_path):
    status, output = run(["desktop-file-validate", str(entry_path)])
    check(status == 0 and "error:" not in output,
          f"desktop-file-validate rejects {entry_path.name} (status {status}):\n{output}")
    entry = read_desktop_entry(entry_path)
    check(entry.get("Icon") == support.APP_ID,
          f"the entry's Icon is {entry.get('Icon')!r}, not the installed icon name {support.APP_ID!r}")
    exec_line = entry.get("Exec", "").split()
    check(exec_line[:1] == ["zelvo-desktop"] and "%u" in exec_line[1:],
          f"the entry's Exec must start zelvo-desktop with a %u link argument: {entry.get('Exec')!r}")
    mime_types = [t for t in entry.get("MimeType", "").split(";") if t]
    check("x-scheme-handler/zelvo" in mime_types,
          f"the entry does not claim x-scheme-handler/zelvo: MimeType={entry.get('MimeType')!r}")


def check_metainfo(metainfo):
    status, output = run(["appstreamcli", "validate", "--no-net", str(metainfo)])
    check(status == 0, f"appstreamcli validate --no-net rejects {metainfo.name} (status {status}):\n{output}")
    import xml.etree.ElementTree as ElementTree
    root = ElementTree.parse(metainfo).getroot()
    check(root.findtext("id") == support.APP_ID, f"the metainfo's id is {root.findtext('id')!r}")
    launchables = [l.text for l in root.findall("launchable") if l.get("type") == "desktop-id"]
    check(launchables == [support.DESKTOP_ID],
          f"the metainfo must launch {support.DESKTOP_ID}, it names {launchables}")


def check_scheme_handler(prefix, scratch):
    env = clean_env(prefix, scratch)
    status, output = run(["gio", "mime", "x-scheme-handler/zelvo"], env=env)
    check(status == 0 and support.DESKTOP_ID in output,
          f"with {prefix}/share among the XDG data folders, gio does not name {support.DESKTOP_ID} "
          f"as the zelvo: handler (status {status}):\n{output}")


def check_debian_package(build, scratch):
    if not shutil.which("cpack") or not shutil.which("dpkg-deb"):
        support.log("cpack or dpkg-deb is missing: the package is not checked")
        return
    out = scratch / "package"
    out.mkdir()
    status, output = run(["cpack", "-G", "DEB", "--config", str(build / "CPackConfig.cmake"), "-B", str(out)],
                         cwd=out)
    check(status == 0, f"cpack -G DEB failed (status {status}):\n{output[-3000:]}")
    packages = sorted(out.glob("*.deb"))
    check(len(packages) == 1, f"cpack made {[p.name for p in packages]}, expected one .deb")
    status, listing = run(["dpkg-deb", "-c", str(packages[0])])
    check(status == 0, f"dpkg-deb -c {packages[0].name} failed:\n{listing}")
    entries = [line.split() for line in listing.splitlines() if line.strip()]
    names = {entry[-1].lstrip(".") for entry in entries}
    wanted = package_files()
    missing = [name for name in wanted if name not in names]
    check(not missing, f"the package {packages[0].name} lacks {missing}; it holds:\n{listing}")
    # Nothing else, every entry owned by root, files and folders with the
    # modes Debian expects.
    for mode, owner, *_, name in entries:
        path = name.lstrip(".").rstrip("/") or "/"
        check(owner == "root/root", f"{path} in the package belongs to {owner}, not root/root")
        if mode.startswith("d"):
            check(mode == "drwxr-xr-x", f"the folder {path} in the package has mode {mode}, not drwxr-xr-x")
        else:
            check(path in wanted, f"the package holds {path}, which is not one of the files it should install")
            check(mode == wanted[path], f"{path} in the package has mode {mode}, not {wanted[path]}")
    # The caches belong to the system and are refreshed by postinst; a package
    # that shipped them would overwrite every other application's entries.
    caches = sorted(n for n in names if n.endswith(("mimeinfo.cache", "icon-theme.cache")))
    check(not caches, f"the package ships desktop caches: {caches}")
    status, control = run(["dpkg-deb", "-I", str(packages[0])])
    check("postinst" in control, f"the package has no postinst to refresh the desktop database:\n{control}")
    support.log(f"package {packages[0].name}: {len(names)} entries")
    return packages[0]


def check_lintian(package):
    """lintian, Debian's package checker, finds no error and no warning."""
    lintian = shutil.which("lintian")
    if not lintian:
        desktop.skip(f"lintian is missing, so {package.name} was built and its files checked but not judged "
                     "by lintian; scripts/setup installs it")
    status, output = run([lintian, "--fail-on", "none", "--display-info", str(package)])
    tags = [LINTIAN_TAG.match(line) for line in output.splitlines()]
    tags = [(tag.group(1), tag.group(3) + tag.group(4)) for tag in tags if tag]
    check(status == 0, f"lintian could not check {package.name} (status {status}):\n{output}")
    for level, tag in tags:
        support.log(f"lintian {level}: {tag}")
    faults = [f"{level}: {tag}" for level, tag in tags if level in ("E", "W")]
    check(not faults, f"lintian reports errors or warnings in {package.name}:\n" + "\n".join(faults))


def test_install():
    build = build_dir()
    desktop.app_binary()
    with tempfile.TemporaryDirectory(prefix="zelvo-install.") as scratch_name:
        scratch = Path(scratch_name)
        prefix = scratch / "prefix"
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        status, output = run(["cmake", "--install", str(build), "--prefix", str(prefix)], env=env)
        check(status == 0, f"cmake --install failed (status {status}):\n{output[-3000:]}")
        entry_path, metainfo = check_installed_files(prefix)
        check_desktop_entry(entry_path)
        check_metainfo(metainfo)
        check_scheme_handler(prefix, scratch)
        package = check_debian_package(build, scratch)
        if package:
            check_lintian(package)


if __name__ == "__main__":
    desktop.run_test(test_install)
