#!/usr/bin/env python3
"""Runs clang-tidy over the sources under src/ of a configured build, in parallel, and keeps each
file's result in a cache under the build folder. A file is checked again only when something its
result depends on has changed: its own text, the text of any project header it includes (directly
or through other headers), its compile command, a .clang-tidy file, or clang-tidy's version. The
libraries' own headers count through the compiler and tool versions. Prints the output of every
file, cached or fresh, and exits non-zero when any file's run did.

The cache lives in <build folder>/tidy-cache unless the environment's VORNA_TIDY_CACHE names
another folder; such a folder may be shared by several clones and build folders (a fresh clone
in CI reuses the results of the last run). Keys and kept results hold the paths relative to the
checkout and the build folder, so a clone elsewhere finds the same entries. An entry no run has
used for two weeks is removed.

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
import time

# Entries unused for this long are removed.
KEEP_SECONDS = 14 * 24 * 3600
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


UNITY_SOURCE = re.compile(r'/Unity/unity_[0-9]+_(cxx|c)\.(cxx|c)$')
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def sources_of(e):
    """The sources a compile command compiles: the one it names, or each source a batch of a
    unity build (a generated file that includes several) includes."""
    path = os.path.realpath(os.path.join(e['directory'], e['file']))
    if not UNITY_SOURCE.search(e['file']) or not os.path.isfile(path):
        return [path]
    return [os.path.realpath(s) for s in UNITY_INCLUDE.findall(read(path).decode('utf-8', 'replace'))]


def unity_expanded(entries):
    """Replaces each batch of a unity build by one entry per source it includes, compiled with
    the batch's command. Other entries stay."""
    result = []
    for e in entries:
        sources = sources_of(e)
        if len(sources) == 1 and sources[0] == os.path.realpath(os.path.join(e['directory'], e['file'])):
            result.append(e)
            continue
        args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
        batch = os.path.join(e['directory'], e['file'])
        for source in sources:
            result.append({'directory': e['directory'], 'file': source,
                           'arguments': [source if a in (e['file'], batch) else a for a in args]})
    return result


def main():
    root, build, jobs = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), int(sys.argv[3])
    src = os.path.join(root, 'src') + os.sep
    cache = os.environ.get('VORNA_TIDY_CACHE') or os.path.join(build, 'tidy-cache')
    os.makedirs(cache, exist_ok=True)

    # Paths in keys and kept results stand relative to the build folder and the checkout.
    places = [(build.encode() + b'/', b'<build>/'), (root.encode() + b'/', b'<root>/')]

    def portable(text):
        for path, mark in places:
            text = text.replace(path, mark)
        return text

    def local(text):
        for path, mark in places:
            text = text.replace(mark, path)
        return text

    # A batch of a unity build is checked as one file, as the build compiles it: the headers of
    # its sources are read once instead of once per source, which takes about a quarter of the
    # time. Its findings name the sources themselves; its result is kept under a key of all of
    # them. cmake/Project.cmake marks its includes of .cpp files as meant. A few checks look
    # across functions (bugprone-exception-escape follows the calls into every body the
    # translation unit holds), so a batch can show findings its sources do not have alone, and
    # which ones would change as sources move between batches: when a batch has findings, each
    # of its sources that they name or that includes a file they name is checked again alone,
    # and those results count.
    entries = json.load(open(os.path.join(build, 'compile_commands.json')))
    entries = [e for e in entries if all(p.startswith(src) for p in sources_of(e))]
    database = build
    singles = os.path.join(build, 'tidy-database')
    os.makedirs(singles, exist_ok=True)
    tmp = os.path.join(singles, 'compile_commands.json.%d.tmp' % os.getpid())
    with open(tmp, 'w') as f:
        json.dump(unity_expanded(entries), f, indent=1)
    os.replace(tmp, os.path.join(singles, 'compile_commands.json'))

    tool = hashlib.sha256()
    tool.update(subprocess.run(['clang-tidy', '--version'], capture_output=True, check=True).stdout)
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(('.', 'build')))
        if '.clang-tidy' in files:
            p = os.path.join(folder, '.clang-tidy')
            tool.update(os.path.relpath(p, root).encode() + b'\0' + read(p))

    headers = Headers(root)

    searches = {}

    def key_of(e):
        path = os.path.realpath(os.path.join(e['directory'], e['file']))
        args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
        search = [os.path.normpath(os.path.join(e['directory'], a[2:])) for a in args
                  if a.startswith('-I') and len(a) > 2]
        searches[path] = search
        h = hashlib.sha256(tool.digest())
        # The object file's name is left out: a unity build names it after the batch.
        flags = [a for i, a in enumerate(args) if a != '-o' and (i == 0 or args[i - 1] != '-o')]
        h.update(portable(' '.join(flags).encode() + b'\0' + path.encode()) + b'\0' + read(path))
        for inc in headers.closure(path, search):
            h.update(portable(inc.encode()) + b'\0' + read(inc))
        return path, h.hexdigest()

    def check(path, key):
        log = os.path.join(cache, key + '.log')
        if os.path.exists(log):
            text = local(read(log))
            os.utime(log)
            return text, int(text.split(b'\n', 1)[0]), False
        run = subprocess.run(['clang-tidy', '-p', database, '-quiet', '-extra-arg=-w', path],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        code, output = run.returncode, run.stdout
        if code != 0 and UNITY_SOURCE.search(path):
            # Each source the findings name, or that includes a file they name, alone (every
            # source when the run failed without findings).
            named = set(os.path.realpath(m.decode('utf-8', 'replace')) for m in
                        re.findall(rb'^(/[^:\n]+):[0-9]+:[0-9]+: (?:error|warning): ', output, re.MULTILINE))
            search = searches[path]
            sources = [source for source in sources_of({'directory': build, 'file': path})
                       if not named or source in named or named & set(headers.closure(source, search))]
            code, output = 0, b''
            for source in sources:
                alone = subprocess.run(['clang-tidy', '-p', singles, '-quiet', '-extra-arg=-w', source],
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                code, output = code or alone.returncode, output + alone.stdout
        run = subprocess.CompletedProcess(run.args, code, output)
        text = b'%d\n' % run.returncode + run.stdout
        # A run that ended without reporting anything (a crash, a signal) is not kept.
        if run.returncode == 0 or re.search(rb': (error|warning): ', run.stdout):
            tmp = '%s.%d.tmp' % (log, os.getpid())
            with open(tmp, 'wb') as f:
                f.write(portable(text))
            os.replace(tmp, log)
        return text, run.returncode, True

    keys = [key_of(e) for e in entries]
    files = sum(len(sources_of(e)) for e in entries)
    status = 0
    fresh = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for e, (text, code, ran) in zip(entries, pool.map(lambda k: check(*k), keys)):
            sys.stdout.buffer.write(text.split(b'\n', 1)[1])
            status = status or code
            fresh += len(sources_of(e)) if ran else 0
    # Another clone or build folder may share the cache: only old entries go.
    now = time.time()
    for name in os.listdir(cache):
        entry = os.path.join(cache, name)
        try:
            if now - os.stat(entry).st_mtime > KEEP_SECONDS:
                os.remove(entry)
        except FileNotFoundError:
            pass
    sys.stdout.flush()
    print('tidy-cached: %d files, %d checked again' % (files, fresh), file=sys.stderr)
    return 1 if status else 0


if __name__ == '__main__':
    sys.exit(main())
