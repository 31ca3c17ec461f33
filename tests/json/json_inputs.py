#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the tool's --json commands over every file in the folders given (the
fuzzers' corpora and what they found, the parser's fixtures) and requires of
each document that a strict JSON reader (json_check.py) reads it: any bytes
as a file give valid JSON, whatever the file holds.

    json_inputs.py [--no-check] TOOL-COMMAND... -- FOLDER...

Each file is read as a configuration file (show, and check --warn batched,
but with --no-check, for a tool built without check) and as a schema
(schema --json). A command that refuses the file must print
nothing on standard output.
"""
import concurrent.futures
import os
import subprocess
import sys

import json_check

BATCH = 200


def run(tool, args):
    done = subprocess.run(tool + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120)
    return done.returncode, done.stdout


def judge(tool, args, loads_status):
    """A fault in words, or None."""
    status, out = run(tool, args)
    if status not in loads_status and out:
        return f"{' '.join(args)}: exit {status} with output {out[:200]!r}"
    if status in loads_status and status != 1:
        try:
            json_check.check(out, False)
        except json_check.Invalid as error:
            return f"{' '.join(args)}: {error}"
    return None


def judge_file(tool, path):
    faults = [judge(tool, ["show", "--json", path], {0}),
              judge(tool, ["schema", "--json", path], {0})]
    return [f for f in faults if f]


def main(argv):
    checked = argv[:1] != ["--no-check"]
    if not checked:
        argv = argv[1:]
    split = argv.index("--")
    tool, folders = argv[:split], argv[split + 1:]
    files = sorted(os.path.join(folder, name) for folder in folders if os.path.isdir(folder)
                   for name in os.listdir(folder)
                   if os.path.isfile(os.path.join(folder, name)))
    if not files:
        print("json_inputs: no files in " + " ".join(folders), file=sys.stderr)
        return 1
    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        jobs = [pool.submit(judge_file, tool, path) for path in files]
        for start in range(0, len(files) if checked else 0, BATCH):
            batch = files[start:start + BATCH]
            jobs.append(pool.submit(lambda b=batch: [f for f in [
                judge(tool, ["check", "--warn", "--json"] + b, {0, 2, 3})] if f]))
        for job in jobs:
            faults.extend(job.result())
    for fault in faults:
        print("json_inputs: " + fault, file=sys.stderr)
    print(f"json_inputs: {len(files)} files, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
