#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_readerdb: small databases shaped like the device's own."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_readerdb")
DECL = '<?xml version="1.0" encoding="UTF-8"?>\n'


def book(prefix, path, ident, author="Толстой Лев", title="Война и мир", bookmarks=(), extra=""):
    attrs = f'author="{author}" date="Tue, 04 Mar 2008 18:30:00 GMT" id="{ident}" ' \
            f'mime="application/x-sony-bbeb"{extra}'
    if path is not None:
        attrs += f' path="{path}"'
    attrs += f' size="123456" sourceid="1" title="{title}"'
    if not bookmarks:
        return f'<{prefix}text {attrs}/>\n'
    marks = "".join(
        f'  <{prefix}bookmark date="Mon, 03 Mar 2008 10:11:12 GMT" page="1"'
        + (f' pages="{p}"' if p is not None else "") + "/>\n" for p in bookmarks)
    return f'<{prefix}text {attrs}>\n{marks}</{prefix}text>\n'


def playlist(prefix, ident, title, items):
    inner = "".join(f'  <{prefix}item id="{i}"/>\n' for i in items)
    return f'<{prefix}playlist id="{ident}" sourceid="0" title="{title}">\n{inner}</{prefix}playlist>\n'


def media(body, next_id=' nextID="20"'):
    return (DECL + '<!-- Created by the reader -->\n'
            '<xdbLite xmlns="http://www.example.com/reader/xdbLite/1" '
            f'xmlns:xs1="http://www.example.com/reader/FskCache/1"{next_id}>\n'
            f'<library>\n<records>\n{body}</records>\n</library>\n</xdbLite>\n')


def cache(body, next_id=""):
    return (DECL + f'<cache xmlns="http://www.example.com/reader/xdbLite/cache/1"{next_id}>\n'
            f'{body}</cache>\n')


books = "xs1:"
seeds = {
    "media_full.xml": media(
        book(books, "database/media/books/a.lrf", 1, bookmarks=(0, 300), extra=' page="12"')
        + book(books, "database/media/books/b & c.epub".replace("&", "&amp;"), 2, bookmarks=(None, 120))
        + book(books, "database/media/books/a.lrf", 3)
        + '<xs1:image id="4" mime="image/jpeg" path="database/media/images/c.jpg" sourceid="1"/>\n'
        + '<xs1:audio id="5" mime="audio/mpeg" path="database/media/audio/a.mp3" sourceid="1"/>\n'
        + playlist(books, 6, "Classics", [1, 2])),
    "media_no_books.xml": media(playlist(books, 6, "Empty", [])),
    "media_missing_path.xml": media(book(books, "a.lrf", 1) + book(books, None, 2)),
    "media_no_nextid.xml": media(book(books, "a.lrf", 1), next_id=""),
    "cache_full.xml": cache(
        book("", "Sony Reader/database/media/books/a.lrf", 500, bookmarks=(None, 7))
        + book("", "Sony Reader/database/media/books/b.fb2", 501)
        + playlist("", 502, "Fantasy", [500, 501]) + playlist("", "None", "X", [])),
    "cache_nextid.xml": cache(book("", "a.lrf", 10), next_id=' nextID="10"'),
    "dtd_entity.xml": '<?xml version="1.0"?>\n<!DOCTYPE x [<!ENTITY a "aa">]>\n<cache>&a;</cache>\n',
}

os.makedirs(OUT, exist_ok=True)
for name, text in seeds.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text.encode("utf-8"))
with open(os.path.join(OUT, "media_utf16.xml"), "wb") as f:
    f.write(seeds["media_full.xml"].replace('encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16"))
# Declared windows-1251, as many databases of Russian readers are: read in it, written back in it.
with open(os.path.join(OUT, "media_cp1251.xml"), "wb") as f:
    f.write(seeds["media_full.xml"].replace('encoding="UTF-8"', 'encoding="windows-1251"').encode("cp1251"))
