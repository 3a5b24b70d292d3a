#!/usr/bin/env python3
"""Writes a data table file (.vst) as the polling cycle does: one record line per pass,
"N dd.mm.yyyy h:mm:ss ^addr T SP Pw ..." in Windows-1251 with CR LF and a decimal comma.

    make_data_file.py FILE [--lines N] [--sensors S] [--seconds STEP]

The defaults (1,000,000 lines of 16 sensors, T, SP and Pw each) give about 300 MB."""
import argparse
import datetime
import math
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("file")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--sensors", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=1.0, help="seconds between lines")
    arguments = parser.parse_args()

    random.seed(7)
    # Two devices of eight channels each (1.1 .. 1.8, 2.1 .. 2.8 for 16 sensors).
    addresses = [f"{1 + s // 8}.{1 + s % 8}" for s in range(arguments.sensors)]
    start = datetime.datetime(2026, 12, 10, 8, 0, 1)
    step = datetime.timedelta(seconds=arguments.seconds)
    with open(arguments.file, "wb") as out:
        batch = []
        when = start
        for n in range(1, arguments.lines + 1):
            stamp = f"{when.day:02d}.{when.month:02d}.{when.year} {when.hour}:{when.minute:02d}:{when.second:02d}"
            phase = n / 3600.0
            groups = []
            for s, address in enumerate(addresses):
                t = 100.0 * (s + 1) + 25.0 * math.sin(phase + s) + random.random()
                sp = 100.0 * (s + 1)
                pw = 50.0 + 40.0 * math.sin(phase * 0.5 + s)
                values = f"{t:.1f} {sp:.1f} {pw:.1f}".replace(".", ",")
                groups.append(f"^{address} {values}")
            batch.append(f"{n} {stamp} {' '.join(groups)} \r\n")
            when += step
            if len(batch) == 10000:
                out.write("".join(batch).encode("cp1251"))
                batch = []
        out.write("".join(batch).encode("cp1251"))


if __name__ == "__main__":
    main()
