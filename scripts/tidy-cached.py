#!/usr/bin/env python3
"""Runs clang-tidy over the sources under src/ of a configured build, in parallel, and keeps each
file's result in a cache under the build folder. A file is checked again only when something its
result depends on has changed: its own text, the text of any project header it includes (directly
or through other headers), its compile command, a .clang-tidy file, or clang-tidy's version. The
libraries' own headers count through the compiler and tool versions. Prints the output of every
file, cached or fresh, and exits non-zero when any file's run did.

Usage: tidy-cached.py <root> <build folder> <jobs>
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(rb'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


class Headers:
    """The project headers a file reaches through its includes, found along the include path."""

    def __init__(self, root):
        self.root = root
        self.direct = {}

    def includes(self, path, search):
        if path not in self.direct:
            found = []
            for name in INCLUDE.findall(read(path)):
                name = name.decode('utf-8', 'replace')
                for folder in [os.path.dirname(path)] + search:
                    candidate = os.path.normpath(os.path.join(folder, name))
                    if os.path.isfile(candidate):
                        found.append(candidate)
                        break
            self.direct[path] = found
        return self.direct[path]

    def closure(self, path, search):
        seen = set()
        todo = [path]
        while todo:
            for h in self.includes(todo.pop(), search):
                if h not in seen and h.startswith(self.root + os.sep):
                    seen.add(h)
                    todo.append(h)
        return sorted(seen)


def main():
    root, build, jobs = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), int(sys.argv[3])
    src = os.path.join(root, 'src') + os.sep
    cache = os.path.join(build, 'tidy-cache')
    os.makedirs(cache, exist_ok=True)

    entries = json.load(open(os.path.join(build, 'compile_commands.json')))
    entries = [e for e in entries if os.path.realpath(os.path.join(e['directory'], e['file'])).startswith(src)]

    tool = hashlib.sha256()
    tool.update(subprocess.run(['clang-tidy', '--version'], capture_output=True, check=True).stdout)
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(('.', 'build')))
        if '.clang-tidy' in files:
            p = os.path.join(folder, '.clang-tidy')
            tool.update(p.encode() + b'\0' + read(p))

    headers = Headers(root)

    def key_of(e):
        path = os.path.realpath(os.path.join(e['directory'], e['file']))
        args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
        search = [os.path.normpath(os.path.join(e['directory'], a[2:])) for a in args
                  if a.startswith('-I') and len(a) > 2]
        h = hashlib.sha256(tool.digest())
        h.update(' '.join(args).encode() + b'\0' + path.encode() + b'\0' + read(path))
        for inc in headers.closure(path, search):
            h.update(inc.encode() + b'\0' + read(inc))
        return path, h.hexdigest()

    def check(path, key):
        log = os.path.join(cache, key + '.log')
        if os.path.exists(log):
            text = read(log)
            return text, int(text.split(b'\n', 1)[0]), False
        run = subprocess.run(['clang-tidy', '-p', build, '-quiet', '-extra-arg=-w', path],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        text = b'%d\n' % run.returncode + run.stdout
        # A run that ended without reporting anything (a crash, a signal) is not kept.
        if run.returncode == 0 or re.search(rb': (error|warning): ', run.stdout):
            with open(log + '.tmp', 'wb') as f:
                f.write(text)
            os.replace(log + '.tmp', log)
        return text, run.returncode, True

    keys = [key_of(e) for e in entries]
    status = 0
    fresh = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for text, code, ran in pool.map(lambda k: check(*k), keys):
            sys.stdout.buffer.write(text.split(b'\n', 1)[1])
            status = status or code
            fresh += ran
    used = {k + '.log' for _, k in keys}
    for name in os.listdir(cache):
        if name not in used:
            os.remove(os.path.join(cache, name))
    sys.stdout.flush()
    print('tidy-cached: %d files, %d checked again' % (len(keys), fresh), file=sys.stderr)
    return 1 if status else 0


if __name__ == '__main__':
    sys.exit(main())
