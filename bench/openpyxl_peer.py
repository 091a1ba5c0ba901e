"""Reads the cells certfill reads, with openpyxl: the peer of the import benchmark."""
import sys

import openpyxl

RECTS = [(42, 49), (42, 37), (26, 8)]

book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
cells = 0
for sheet, (rows, cols) in zip(book.worksheets, RECTS):
    for row in sheet.iter_rows(min_row=1, max_row=rows, max_col=cols, values_only=True):
        cells += sum(1 for v in row if v is not None)
print(cells)
