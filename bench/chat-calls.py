#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The chat's cost with the member's watched words and ignore list, against none.

bench/chat-calls.py [BUILD_DIR] [SECONDS] [RATE] [ROUNDS]

As bench/chat-live.py's busy run (the live page, the stream decoded without drawing, the chat bot at
RATE messages a second, default 50, for SECONDS, default 60), once with 50 watched words and 200
ignored pseudos in the profile's chat.ini (the bot's "Tom" among them, two of the words in its
lines), once with none; ROUNDS times each (default 2), interleaved. Records the CPU time of the
process over each run.
"""
import configparser, importlib.util, os, statistics, sys

from benchlib import ensure_display, signed_in, steer

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("chat_live", os.path.join(HERE, "chat-live.py"))
chat_live = importlib.util.module_from_spec(spec)
spec.loader.exec_module(chat_live)


def write_settings(profile, words, ignored):
    """chat.ini as the program writes it: QSettings' INI lists, comma-separated."""
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    ini["words"] = {"watched": ", ".join(words), "notify": ""}
    ini["ignored"] = {"pseudos": ", ".join(ignored)}
    with open(os.path.join(profile, "chat.ini"), "w") as f:
        ini.write(f)


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args[0] if len(args) > 0 else "build")
    seconds = float(args[1]) if len(args) > 1 else 60
    rate = float(args[2]) if len(args) > 2 else 50
    rounds = int(args[3]) if len(args) > 3 else 2
    ensure_display()
    words = ["piscine", "direct"] + [f"mot{i}" for i in range(48)]
    ignored = ["Tom"] + [f"pseudo{i}" for i in range(199)]
    runs = {"none": [], "50 words, 200 ignored": []}
    with signed_in(build) as (origin, profile, _):
        velmora = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        steer(origin, "/_dev/live", {"reset": True, "ads": None})
        env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", VELMORA_VIDEO="null")
        for _ in range(rounds):
            for name, (w, i) in (("none", ([], [])), ("50 words, 200 ignored", (words, ignored))):
                write_settings(profile, w, i)
                cpu, _, _, sent = chat_live.measure(velmora, env, origin, rate, seconds, False)
                runs[name].append((cpu, sent))
                print(f"{name}: {cpu:.2f} s CPU, {sent} messages", flush=True)

    print(f"\n{seconds:.0f} s each at {rate:g} messages/s, {rounds} rounds interleaved\n")
    print("| settings | CPU time per run | mean, % of a core |")
    print("|---|---|---|")
    means = {}
    for name, results in runs.items():
        means[name] = statistics.mean(cpu for cpu, _ in results)
        print(f"| {name} | {', '.join(f'{cpu:.2f} s' for cpu, _ in results)} "
              f"| {means[name] / seconds * 100:.1f} % |")
    none, full = means.values()
    print(f"\nwith the settings: {(full - none) / none * 100:+.1f} % CPU")


if __name__ == "__main__":
    main()
