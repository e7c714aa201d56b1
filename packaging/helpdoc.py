#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the manual page and the bash completion from the program's own --help, so that neither
can drift from it:
    helpdoc.py VELMORA TEMPLATE VERSION MAN_OUT COMPLETION_OUT

The template is the page's prose in roff; its lines @SYNOPSIS@, @DESCRIPTION@, @OPTIONS@ and
@MODE name@ are replaced by what the help of the window and of each mode prints. A mode the
program lists without its @MODE@ line (or the reverse) stops the build: each mode's exit codes and
example are written beside that line."""

import gzip
import re
import subprocess
import sys
from dataclasses import dataclass, field


@dataclass
class Entry:
    names: list  # ["-h", "--help"]
    value: str  # "URL", or "" for a switch
    text: str


@dataclass
class Help:
    usage: str  # "velmora api [options] PATH"
    description: str
    options: list = field(default_factory=list)
    arguments: list = field(default_factory=list)


def run_help(program, mode):
    args = [program] + ([mode] if mode else []) + ["--help"]
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def parse(text, mode):
    """Reads QCommandLineParser's layout: a usage line, the description, then "Options:" and
    "Arguments:" tables whose long texts go on over indented lines."""
    lines = text.splitlines()
    # "Usage: /folder/velmora [options] PATH": the program's own name, and the mode it was given.
    rest = re.sub(r"^Usage:\s*\S+\s*", "", lines[0]).strip()
    help = Help(" ".join(w for w in ["velmora", mode, rest] if w), "")
    description = []
    table = None
    for line in lines[1:]:
        if line in ("Options:", "Arguments:"):
            table = help.options if line == "Options:" else help.arguments
        elif table is None:
            description.append(line.strip())
        elif re.match(r"^  \S", line):
            head, _, text = line.strip().partition("  ")
            table.append(Entry(*split_names(head), text.strip()))
        elif line.strip():
            table[-1].text += " " + line.strip()
    help.description = " ".join(d for d in description if d)
    return help


def split_names(head):
    names, _, value = head.partition(" <")
    return [n.strip() for n in names.split(",")], value.rstrip(">")


def modes_of(window):
    """The modes, as the window's help names them ("one of the modes: api, chat, ... (velmora ...")."""
    for entry in window.arguments:
        found = re.search(r"modes: ([a-z, ]+)", entry.text)
        if found:
            return [m.strip() for m in found.group(1).split(",")]
    sys.exit("helpdoc: the window's --help names no modes")


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def roff_entry(entry):
    names = ", ".join("\\fB" + roff(n) + "\\fR" for n in entry.names)
    if entry.value:
        names += " \\fI" + roff(entry.value) + "\\fR"
    return [".TP", names, roff(entry.text)]


def roff_synopsis(usage):
    program, _, rest = usage.partition(" [options]")
    return [".B " + roff(program), roff("[options]" + rest), ".br"]


def roff_mode(name, help):
    out = ['.SS "' + roff(help.usage) + '"', roff(help.description), ".PP", "Options:", ".RS"]
    for entry in help.options:
        out += roff_entry(entry)
    out.append(".RE")
    if help.arguments:
        out += [".PP", "Arguments:", ".RS"]
        for entry in help.arguments:
            out += roff_entry(entry)
        out.append(".RE")
    return out


def manual(template, version, window, modes):
    out = []
    placed = set()
    for line in template.splitlines():
        line = line.replace("@VERSION@", version)
        if line == "@SYNOPSIS@":
            for help in [window] + list(modes.values()):
                out += roff_synopsis(help.usage)
        elif line == "@DESCRIPTION@":
            out.append(roff(window.description))
        elif line == "@OPTIONS@":
            for entry in window.options:
                out += roff_entry(entry)
        elif line.startswith("@MODE "):
            name = line[6:].rstrip("@")
            if name not in modes:
                sys.exit(f"helpdoc: the page describes a mode the program does not have: {name}")
            out += roff_mode(name, modes[name])
            placed.add(name)
        else:
            out.append(line)
    missing = set(modes) - placed
    if missing:
        sys.exit(f"helpdoc: no @MODE@ section in the page's template for: {', '.join(sorted(missing))}")
    return "\n".join(out) + "\n"


def option_words(help):
    return [n for e in help.options for n in e.names if n.startswith("--")]


def value_cases(helps):
    """The arms of a `case "$mode:$prev"` for the options that take a value: a file, a folder, or
    something to type (nothing offered)."""
    kinds = {"FILE": "compgen -f", "DIR": "compgen -d"}
    arms = {}
    for mode, help in helps.items():
        for entry in help.options:
            if entry.value:
                for name in entry.names:
                    arms.setdefault(kinds.get(entry.value), []).append(f"{mode}:{name}")
    out = []
    for command, patterns in arms.items():
        out.append(f"    {'|'.join(patterns)})")
        if command:
            out.append("        compopt -o filenames 2>/dev/null")
            out.append(f'        mapfile -t COMPREPLY < <({command} -- "$cur")')
        else:
            out.append("        COMPREPLY=()")
        out.append("        return ;;")
    return "\n".join(out)


EMPTY = "''"  # the window: no mode


def completion(window, modes):
    helps = {"": window, **modes}
    options = "\n".join(f"    {name or EMPTY}) words='{' '.join(option_words(h))}' ;;" for name, h in helps.items())
    return f"""# Bash completion for velmora, written from its --help at build time.
# velmora MODE ...: the mode is the first word; each mode has its own options.
_velmora()
{{
    local cur=${{COMP_WORDS[COMP_CWORD]}} prev=${{COMP_WORDS[COMP_CWORD - 1]}}
    local mode='' words
    [ "$COMP_CWORD" -gt 1 ] && case ${{COMP_WORDS[1]}} in -*) ;; *) mode=${{COMP_WORDS[1]}} ;; esac
    case $mode:$prev in
{value_cases(helps)}
    esac
    if [ "$COMP_CWORD" -eq 1 ] && [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '{" ".join(modes)}' -- "$cur")
        return
    fi
    case $mode in
{options}
    *) words='' ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}}
complete -F _velmora velmora
"""


def main():
    program, template, version, man_out, completion_out = sys.argv[1:]
    window = parse(run_help(program, ""), "")
    modes = {m: parse(run_help(program, m), m) for m in modes_of(window)}
    with open(template, encoding="utf-8") as f:
        page = manual(f.read(), version, window, modes)
    # No name or time in the gzip header: the package is the same from one build to the next.
    with open(man_out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as z:
        z.write(page.encode("utf-8"))
    with open(completion_out, "w", encoding="utf-8") as f:
        f.write(completion(window, modes))


if __name__ == "__main__":
    main()
