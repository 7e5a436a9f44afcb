#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The hardware guide's circuit figures against the simulation they come from: runs
# ngspice on the guide's netlist and compares each figure in the guide's marked table,
# to the digits the guide writes, with the .meas result it names. Also holds the circuit
# to what the guide promises of it: the input below VIL pressed, above VIH released, and
# at least 10 ms each way at the fastest rate the guide allows.
# Usage: test_hardware.py GUIDE NETLIST
import re
import subprocess
import sys

SCALE = {"×": 1, "A": 1, "mA": 1e-3, "V": 1, "s": 1, "ms": 1e-3, "µs": 1e-6, "us": 1e-6}
VIL, VIH = 0.3 * 3.3, 0.7 * 3.3


def simulate(netlist):
    try:
        run = subprocess.run(["ngspice", "-b", netlist], capture_output=True, text=True, timeout=120)
    except FileNotFoundError:
        sys.exit("ngspice is not installed: sh tools/deps.sh --tests installs it")
    if run.returncode != 0:
        sys.exit(f"ngspice failed ({run.returncode}):\n{run.stdout}{run.stderr}")
    found, failed = {}, []
    for line in run.stdout.splitlines():
        m = re.match(r"^(\w+)\s+=\s+(\S+)", line)
        if m and m.group(2) == "failed":
            failed.append(m.group(1))
        elif m:
            found[m.group(1)] = float(m.group(2))
    failed += [line for line in (run.stdout + run.stderr).splitlines() if "rror" in line]
    if failed or not found:
        sys.exit(f"measurements that did not come out: {failed}\n{run.stdout}{run.stderr}")
    return found


def stated(guide):
    text = open(guide, encoding="utf-8").read()
    block = re.search(r"<!-- simulated figures -->(.*?)<!-- end of simulated figures -->", text, re.S)
    if not block:
        sys.exit(f"{guide}: no table between '<!-- simulated figures -->' and its end")
    rows = []
    for line in block.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[-1].startswith("`"):
            continue
        m = re.fullmatch(r"([-\d.]+)\s*(\S+)", cells[-2])
        if not m or m.group(2) not in SCALE:
            sys.exit(f"{guide}: cannot read the figure '{cells[-2]}'")
        rows.append((cells[0], m.group(1), m.group(2), cells[-1].strip("`")))
    return rows


def main():
    guide, netlist = sys.argv[1], sys.argv[2]
    sim = simulate(netlist)
    rows = stated(guide)
    if len(rows) < 5:
        sys.exit(f"{guide}: only {len(rows)} figures in the marked table")
    wrong = []
    for what, number, unit, name in rows:
        if name not in sim:
            wrong.append(f"{what}: no measurement '{name}' in the simulation's output")
            continue
        decimals = len(number.split(".")[1]) if "." in number else 0
        computed = f"{sim[name] / SCALE[unit]:.{decimals}f}"
        verdict = "ok" if computed == number else "DIFFERS"
        print(f"{what}: guide {number} {unit}, simulation {computed} {unit} ({name}) {verdict}")
        if computed != number:
            wrong.append(f"{what}: the guide says {number} {unit}, the simulation {computed} {unit}")
    unstated = sorted(set(sim) - {r[3] for r in rows})
    if unstated:
        wrong.append(f"measured but not in the guide's table: {', '.join(unstated)}")
    promises = [
        (sim.get("vlow", 9) < VIL, f"pressed level {sim.get('vlow')} V not below VIL {VIL:.2f} V"),
        (sim.get("vhigh", 0) > VIH, f"released level {sim.get('vhigh')} V not above VIH {VIH:.2f} V"),
        (sim.get("tlow", 0) >= 10e-3, f"input low for {sim.get('tlow')} s, under 10 ms"),
        (sim.get("thigh", 0) >= 10e-3, f"input high for {sim.get('thigh')} s, under 10 ms"),
    ]
    wrong += [why for ok, why in promises if not ok]
    if wrong:
        sys.exit("\n".join(wrong))
    print(f"{len(rows)} figures agree with the simulation")


main()
