#!/usr/bin/env python3
"""Checks that everything a build reads from the system comes from a Debian
package that a fresh machine either has already (scripts/base-packages.txt)
or gets from scripts/install-deps.sh, with the packages those depend on.

    system_packages_test.py BUILD_DIR SOURCE_DIR

What the build reads: the headers named in the compiler's dependency files of
every target, the libraries on the link lines and those the built programs
load (ldd), and the files CMake found and keeps in its cache (compiler, flex,
bison, Xvfb, xdotool, FLTK...). Each file is mapped to its package with
dpkg -S. Fails, naming the file and its package, when a package is neither
installed by the script nor on a fresh machine, or when a file belongs to no
package at all.
"""
import os
import re
import subprocess
import sys


def dependency_file_paths(build):
    for root, _, names in os.walk(build):
        for name in names:
            if name.endswith(".o.d"):
                with open(os.path.join(root, name), errors="replace") as f:
                    for token in f.read().replace("\\\n", " ").split():
                        if token.startswith("/") and not token.endswith(":"):
                            yield token


def link_line_paths(build):
    library = re.compile(r"^/.*\.(a|so)(\.[0-9]+)*$")
    for root, _, names in os.walk(build):
        if "link.txt" in names:
            with open(os.path.join(root, "link.txt")) as f:
                for token in f.read().split():
                    if library.match(token):
                        yield token


def loaded_library_paths(build):
    for root, _, names in os.walk(build):
        for name in names:
            path = os.path.join(root, name)
            if not os.access(path, os.X_OK) or os.path.islink(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) != b"\x7fELF":
                    continue
            result = subprocess.run(["ldd", path], capture_output=True, text=True)
            for line in result.stdout.splitlines():
                match = re.search(r"=> (/\S+)", line)
                if match:
                    yield match.group(1)


def cache_paths(build):
    entry = re.compile(r"^[A-Za-z0-9_]+:FILEPATH=(/.*)$|^CMAKE_(?:COMMAND|CTEST_COMMAND):INTERNAL=(/.*)$")
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            match = entry.match(line.rstrip("\n"))
            if match:
                yield match.group(1) or match.group(2)


def forms_of(path):
    """The paths under which dpkg may know a file: as named, its link target,
    and the /usr and non-/usr forms of both (merged /usr)."""
    forms = [path, os.path.realpath(path)]
    for p in list(forms):
        if p.startswith("/usr/"):
            forms.append(p[len("/usr"):])
        else:
            forms.append("/usr" + p)
    return list(dict.fromkeys(forms))


def owners(paths):
    result = subprocess.run(["dpkg-query", "-S"] + paths, capture_output=True, text=True)
    owner = {}
    for line in result.stdout.splitlines():
        if line.startswith("diversion"):
            continue
        packages, _, path = line.rpartition(": ")
        first = packages.split(",")[0].strip().split(":")[0]
        owner[path] = first
    return owner


def allowed_packages(source):
    allowed = set()
    with open(os.path.join(source, "scripts", "base-packages.txt")) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                allowed.add(line)
    listed = subprocess.run([os.path.join(source, "scripts", "install-deps.sh"), "--list"],
                            capture_output=True, text=True, check=True).stdout.split()
    installed = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Depends}, ${Pre-Depends}\n"],
                               capture_output=True, text=True, check=True).stdout
    depends = {}
    for line in installed.splitlines():
        name, _, deps = line.partition("\t")
        depends[name] = [re.sub(r"\(.*?\)|:\S+|\s", "", d)
                         for d in re.split(r"[,|]", deps)]
    seen = set()
    queue = list(listed)
    while queue:
        package = queue.pop()
        if package in seen:
            continue
        seen.add(package)
        allowed.add(package)
        queue.extend(d for d in depends.get(package, []) if d)
    return allowed


def main():
    build = os.path.realpath(sys.argv[1])
    source = os.path.realpath(sys.argv[2])
    trees = (build + "/", source + "/")
    found = set()
    for generator in (dependency_file_paths, link_line_paths, loaded_library_paths, cache_paths):
        for path in generator(build):
            path = os.path.normpath(path)
            if not path.startswith(trees) and os.path.isfile(path):
                found.add(path)
    if not found:
        print(f"no file read from the system found in {build}: is it built?")
        return 1
    files = sorted(found)
    forms = {path: forms_of(path) for path in files}
    owner = owners(sorted({form for path in files for form in forms[path]}))
    allowed = allowed_packages(source)
    failures = 0
    for path in files:
        package = next((owner[form] for form in forms[path] if form in owner), None)
        if package is None:
            print(f"the build reads {path}, which belongs to no Debian package: a fresh machine does not have it")
            failures += 1
        elif package not in allowed:
            print(f"the build reads {path} from the Debian package {package}, "
                  "which scripts/install-deps.sh does not install and a fresh machine does not have")
            failures += 1
    if failures:
        print(f"{failures} file(s) from packages missing in scripts/install-deps.sh")
        return 1
    print(f"{len(files)} files read from the system, all from packages a fresh machine has or gets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
