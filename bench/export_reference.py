#!/usr/bin/env python3
"""References for the export benchmark, run by vostrand_bench_export.

  export_reference.py xlsx DATA OUT.xlsx   openpyxl write-only writes the same cells
  export_reference.py fft INPUT OURS       numpy.fft.fft of the same samples, compared

DATA: int32 series, int32 points, then per series the times (float64 day numbers) and the
values (float64). INPUT: float64 samples. OURS: float64 amplitudes 2|X(k)|/N of our transform.
Prints "seconds=<s>" and, for fft, "max_relative=<r> max_relative_to_peak=<r>".
"""
import sys
import time

import numpy


def write_xlsx(data_path, out_path):
    import datetime
    import openpyxl

    raw = open(data_path, "rb").read()
    series, points = numpy.frombuffer(raw[:8], dtype=numpy.int32)
    body = numpy.frombuffer(raw[8:], dtype=numpy.float64).reshape(series, 2, points)
    epoch = datetime.datetime(1899, 12, 30)
    # The date-times are made before the clock starts: only the writing is compared.
    times = [[epoch + datetime.timedelta(days=float(d)) for d in body[s, 0]] for s in range(series)]
    values = [body[s, 1].tolist() for s in range(series)]

    start = time.perf_counter()
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet()
    title_row, head_row = [], []
    for s in range(series):
        title_row += ["series %d" % (s + 1), None]
        head_row += ["ДатаВремя", "Y"]
    sheet.append(title_row)
    sheet.append(head_row)
    for p in range(points):
        row = []
        for s in range(series):
            row += [times[s][p], values[s][p]]
        sheet.append(row)
    book.save(out_path)
    print("seconds=%.3f" % (time.perf_counter() - start))


def compare_fft(input_path, ours_path):
    samples = numpy.fromfile(input_path, dtype=numpy.float64)
    ours = numpy.fromfile(ours_path, dtype=numpy.float64)
    n = samples.size
    start = time.perf_counter()
    spectrum = numpy.fft.fft(samples)
    seconds = time.perf_counter() - start
    theirs = 2.0 * numpy.abs(spectrum[: ours.size]) / n
    difference = numpy.abs(ours - theirs)
    peak = theirs.max()
    # Bins of real content only: below a millionth of the peak both sides are rounding noise.
    meaningful = theirs > peak * 1e-6
    print("seconds=%.4f" % seconds)
    print("max_relative=%.3e" % (difference[meaningful] / theirs[meaningful]).max())
    print("max_relative_to_peak=%.3e" % (difference.max() / peak))


if __name__ == "__main__":
    if sys.argv[1] == "xlsx":
        write_xlsx(sys.argv[2], sys.argv[3])
    else:
        compare_fft(sys.argv[2], sys.argv[3])
