#!/usr/bin/env python3
"""Writes the hostile zipped FB2 books that the conversion and the book information are measured
on (time and peak memory, e.g. with /usr/bin/time -v):

  paragraphs.fb2.zip  one section of 14 million tiny paragraphs (about 112 MB inflated,
                      170 KB zipped): `quirebay --convert paragraphs.fb2.zip out.epub`
  elements.fb2.zip    16 million empty elements inside the description (64 MB inflated,
                      60 KB zipped): `quirebay --info elements.fb2.zip`

Usage: hostile_books.py DIR
"""
import os
import sys
import zipfile

HEAD = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
        b'<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0">'
        b'<description><title-info><author><first-name>A</first-name><last-name>B</last-name>'
        b'</author><book-title>T</book-title><lang>en</lang>')
CHUNK_UNITS = 1 << 16


def write(path, head, unit, count, tail):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        with z.open('book.fb2', 'w', force_zip64=False) as entry:
            entry.write(head)
            chunk = unit * CHUNK_UNITS
            for _ in range(count // CHUNK_UNITS):
                entry.write(chunk)
            entry.write(unit * (count % CHUNK_UNITS))
            entry.write(tail)
    print(path, os.path.getsize(path), 'bytes')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, 'paragraphs.fb2.zip'),
          HEAD + b'</title-info></description><body><section>', b'<p>x</p>', 14_000_000,
          b'</section></body></FictionBook>\n')
    write(os.path.join(out, 'elements.fb2.zip'), HEAD, b'<a/>', 16_000_000,
          b'</title-info></description><body><p>x</p></body></FictionBook>\n')


if __name__ == '__main__':
    main()
