#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads JSON documents, one a line, as a strict consumer would, and fails
on the first that is not valid: bytes that are not UTF-8, a number JSON has
no such form for (NaN, Infinity), a lone surrogate escape (\\ud800), a name
given twice in one object, a line that is not one whole document.

    json_check.py [--texts] [FILE...]     (no FILE: standard input)

With --texts, prints every text of the documents, in order, one a line, as
the hex of the bytes it stands for: a string's UTF-8, and an object
{"hex": "..."} as the bytes that it spells (what the tool writes for a text
that is not UTF-8). Exit status 0, or 1 with the reason on standard error.
"""
import json
import sys


class Invalid(Exception):
    pass


def no_constant(name):
    raise Invalid(f"not JSON: {name}")


def unique_names(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        raise Invalid(f"a name given twice in {names}")
    return dict(pairs)


def text_bytes(text):
    try:
        return text.encode("utf-8")  # a lone surrogate does not encode
    except UnicodeEncodeError as error:
        raise Invalid(f"not a text of Unicode characters: {text!r}") from error


def texts(value):
    """The bytes of each text in value, in order."""
    if isinstance(value, str):
        yield text_bytes(value)
    elif isinstance(value, dict):
        if set(value) == {"hex"} and isinstance(value["hex"], str):
            spelt = value["hex"]
            if spelt != spelt.lower() or len(spelt) % 2 != 0:
                raise Invalid(f"hex not in two lower-case digits a byte: {spelt!r}")
            yield bytes.fromhex(spelt)
            return
        for name, member in value.items():
            text_bytes(name)
            yield from texts(member)
    elif isinstance(value, list):
        for element in value:
            yield from texts(element)


def check(data, show_texts):
    try:
        lines = data.decode("utf-8").split("\n")
    except UnicodeDecodeError as error:
        raise Invalid(f"not UTF-8: {error}") from error
    if lines[-1] != "":
        raise Invalid("the last line has no line end")
    for line in lines[:-1]:
        try:
            document = json.loads(line, parse_constant=no_constant,
                                  object_pairs_hook=unique_names)
        except json.JSONDecodeError as error:
            raise Invalid(f"{error}: {line[:200]!r}") from error
        for text in texts(document):
            if show_texts:
                print(text.hex())


def main(argv):
    show_texts = "--texts" in argv
    paths = [a for a in argv if a != "--texts"]
    try:
        if not paths:
            check(sys.stdin.buffer.read(), show_texts)
        for path in paths:
            with open(path, "rb") as f:
                check(f.read(), show_texts)
    except Invalid as error:
        print(f"json_check: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
