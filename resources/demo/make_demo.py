#!/usr/bin/env python3
"""Writes the sample reader that `quirebay --demo` unpacks: two volumes and demo.qrc.

    Reader/    internal memory: database/cache/media.xml and books under database/media/books
    SD card/   SD card: Sony Reader/database/cache.xml and books under
               Sony Reader/database/media/books

The books are tiny and were written for this project: FB2 (UTF-8 and windows-1251), zipped
FB2, EPUB, LRF (header and compressed UTF-16 information block), TXT and PDF. Both databases
list some of the books, one of them with a reading position, so that the collection scan has
books to add and one entry whose file is gone to remove.

Standard library only; the output is the same on every run (fixed zip time stamps).
Run from anywhere: python3 resources/demo/make_demo.py
"""

import os
import shutil
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ZIP_TIME = (2024, 3, 1, 12, 0, 0)
PRS_BOOKS = "database/media/books"
SD_BOOKS = "Sony Reader/database/media/books"
XDB_NS = "http://www.example.com/reader/xdbLite/1"
XS1_NS = "http://www.example.com/reader/FskCache/1"
CACHE_NS = "http://www.example.com/reader/xdbLite/cache/1"


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


# --- book formats -------------------------------------------------------------------------


def png(width, height, pixel):
    """A PNG of width x height whose colour at (x, y) is pixel(x, y) -> (r, g, b)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def winter_cover(x, y):
    """A night sky over snow, with a lit train crossing it."""
    if 118 <= y < 134 and 14 <= x < 106:
        return (250, 214, 120) if (x - 14) % 12 in range(3, 9) and 121 <= y < 128 else (150, 40, 40)
    if y >= 134:
        return (235, 240, 248)
    if (x * 7 + y * 13) % 97 == 0:
        return (255, 255, 255)
    return (20 + y // 3, 30 + y // 3, 90 + y // 2)


def fb2(first, middle, last, title, lang, paragraphs, encoding="UTF-8", cover=None):
    middle_el = f"<middle-name>{esc(middle)}</middle-name>" if middle else ""
    coverpage = '<coverpage><image l:href="#cover.png"/></coverpage>\n' if cover else ""
    binary = (f'<binary id="cover.png" content-type="image/png">'
              f'{__import__("base64").encodebytes(cover).decode()}</binary>\n' if cover else "")
    body = "\n".join(f"<p>{esc(p)}</p>" for p in paragraphs)
    text = f"""<?xml version="1.0" encoding="{encoding}"?>
<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">
<description>
<title-info>
<genre>prose_contemporary</genre>
<author><first-name>{esc(first)}</first-name>{middle_el}<last-name>{esc(last)}</last-name></author>
<book-title>{esc(title)}</book-title>
{coverpage}<lang>{lang}</lang>
</title-info>
<document-info>
<author><nickname>quirebay</nickname></author>
<program-used>make_demo.py</program-used>
<date value="2024-03-01">2024-03-01</date>
<id>quirebay-demo-{zlib.crc32(title.encode()) % 100000:05d}</id>
<version>1.0</version>
</document-info>
</description>
<body>
<title><p>{esc(title)}</p></title>
<section>
{body}
</section>
</body>
{binary}</FictionBook>
"""
    return text.encode("cp1251" if encoding.lower() == "windows-1251" else "utf-8")


def zip_bytes(entries):
    """entries: (name, bytes, compress) in order."""
    import io

    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, compress in entries:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return buf.getvalue()


def fb2_zip(name, fb2_data):
    return zip_bytes([(name, fb2_data, True)])


def epub(author, title, lang, ident, chapters):
    container = """<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles>
<rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
</rootfiles>
</container>
"""
    manifest = "\n".join(
        f'<item id="ch{i}" href="ch{i}.xhtml" media-type="application/xhtml+xml"/>'
        for i in range(1, len(chapters) + 1))
    spine = "\n".join(f'<itemref idref="ch{i}"/>' for i in range(1, len(chapters) + 1))
    opf = f"""<?xml version="1.0" encoding="UTF-8"?>
<package version="2.0" xmlns="http://www.idpf.org/2007/opf" unique-identifier="bookid">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
<dc:title>{esc(title)}</dc:title>
<dc:creator opf:role="aut">{esc(author)}</dc:creator>
<dc:language>{lang}</dc:language>
<dc:identifier id="bookid">urn:uuid:{ident}</dc:identifier>
<dc:publisher>Quirebay demo</dc:publisher>
</metadata>
<manifest>
<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
<item id="css" href="style.css" media-type="text/css"/>
{manifest}
</manifest>
<spine toc="ncx">
{spine}
</spine>
</package>
"""
    points = "\n".join(
        f'<navPoint id="np{i}" playOrder="{i}"><navLabel><text>{esc(h)}</text></navLabel>'
        f'<content src="ch{i}.xhtml"/></navPoint>'
        for i, (h, _) in enumerate(chapters, 1))
    ncx = f"""<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
<head><meta name="dtb:uid" content="urn:uuid:{ident}"/><meta name="dtb:depth" content="1"/>
<meta name="dtb:totalPageCount" content="0"/><meta name="dtb:maxPageNumber" content="0"/></head>
<docTitle><text>{esc(title)}</text></docTitle>
<navMap>
{points}
</navMap>
</ncx>
"""
    entries = [("mimetype", b"application/epub+zip", False),
               ("META-INF/container.xml", container.encode(), True),
               ("OEBPS/content.opf", opf.encode(), True),
               ("OEBPS/toc.ncx", ncx.encode(), True),
               ("OEBPS/style.css", b"body { margin: 0 5%; }\np { text-indent: 1.5em; }\n", True)]
    for i, (heading, paragraphs) in enumerate(chapters, 1):
        body = "\n".join(f"<p>{esc(p)}</p>" for p in paragraphs)
        xhtml = f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head><title>{esc(heading)}</title><link rel="stylesheet" type="text/css" href="style.css"/></head>
<body>
<h2>{esc(heading)}</h2>
{body}
</body>
</html>
"""
        entries.append((f"OEBPS/ch{i}.xhtml", xhtml.encode(), True))
    return zip_bytes(entries)


def lrf(author, title, lang, book_id, free_text):
    """An LRF header with its information block; the book has no page objects."""
    info = f"""<?xml version="1.0" encoding="UTF-16" ?>
<Info version="1.1">
<BookInfo>
<Title reading="">{esc(title)}</Title>
<Author reading="">{esc(author)}</Author>
<BookID>{book_id}</BookID>
<Publisher>Quirebay demo</Publisher>
<Label></Label>
<Category>Fiction</Category>
<Classification></Classification>
<FreeText>{esc(free_text)}</FreeText>
</BookInfo>
<DocInfo>
<Language>{lang}</Language>
<Creator>make_demo.py</Creator>
<CreationDate>2024-03-01</CreationDate>
<Producer>Quirebay</Producer>
<Page>1</Page>
</DocInfo>
</Info>
"""
    raw = b"\xff\xfe" + info.encode("utf-16-le")
    packed = zlib.compress(raw, 9)
    assert 0 < len(packed) <= 10240 and 0 < len(raw) <= 102400
    header_size = 0x58
    index_offset = header_size + len(packed)
    header = bytearray(header_size)
    header[0x00:0x08] = "LRF\0".encode("utf-16-le")
    struct.pack_into("<H", header, 0x08, 999)  # version
    struct.pack_into("<H", header, 0x0A, 0x0030)  # pseudo-encryption key
    struct.pack_into("<I", header, 0x0C, 0)  # root object id
    struct.pack_into("<Q", header, 0x10, 0)  # number of objects
    struct.pack_into("<Q", header, 0x18, index_offset)  # object index (empty, at the end)
    struct.pack_into("<B", header, 0x24, 1)  # flags
    struct.pack_into("<H", header, 0x2A, 1600)  # dpi
    struct.pack_into("<H", header, 0x2E, 600)  # width
    struct.pack_into("<H", header, 0x30, 800)  # height
    struct.pack_into("<B", header, 0x32, 24)  # colour depth
    struct.pack_into("<H", header, 0x4C, len(packed))  # compressed information size
    struct.pack_into("<H", header, 0x4E, 0)  # thumbnail type: none
    struct.pack_into("<I", header, 0x50, 0)  # thumbnail size
    struct.pack_into("<I", header, 0x54, len(raw))  # uncompressed information size
    return bytes(header) + packed


def pdf(title, author, lines):
    def pdf_text(s):
        return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")

    ops = ["BT", "/F1 16 Tf", "50 540 Td", f"({pdf_text(title)}) Tj", "/F1 11 Tf", "0 -28 Td"]
    for line in lines:
        ops += [f"({pdf_text(line)}) Tj", "0 -16 Td"]
    ops.append("ET")
    stream = "\n".join(ops).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        f"<< /Title ({pdf_text(title)}) /Author ({pdf_text(author)}) /Producer (make_demo.py) >>"
        .encode("latin-1"),
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n" % (len(objects) + 1)
    out += b"0000000000 65535 f \n"
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(out)


def txt(paragraphs):
    return ("\n\n".join(paragraphs) + "\n").encode("utf-8")


# --- the books ----------------------------------------------------------------------------

WINTER_TRAIN = [
    "Поезд отошёл от станции в шесть утра, когда фонари ещё горели жёлтым светом.",
    "Пётр сел у окна и долго смотрел, как снег ложится на пустые платформы.",
    "К полудню вагон согрелся, проводница принесла чай в стаканах с подстаканниками, "
    "и разговоры стали тише.",
    "На сорок седьмой странице своей тетради он записал: «Дорога длиннее, чем кажется, "
    "но короче, чем боишься».",
]
QUIET_HARBOUR = [
    "В гавани было тихо: лодки стояли у причала, а чайки спорили о чём-то своём.",
    "Ольга приходила сюда каждое утро и считала мачты, как другие считают овец.",
    "Однажды мачт оказалось на одну больше, и с этого началась её история.",
]
WHITE_NIGHTS_NOTE = "Короткая повесть о летнем городе, где ночь так и не наступает."
ICE = [
    "Льдина треснула с тихим звоном, похожим на звук лопнувшей струны.",
    "Экспедиция повернула на север, к маяку, которого не было ни на одной карте.",
]
TIDES = [
    "Thomas learned the timetable of the tides before he learned the alphabet.",
    "Twice a day the sea gave the beach back to the village, and twice a day it took it again.",
    "What it left behind was always a little different, and that was the whole point.",
]
LIGHTHOUSE = [
    ("Chapter One", [
        "The lamp had to be lit at dusk, every dusk, whatever the keeper felt about it.",
        "Jonathan wound the clockwork, trimmed the wick and wrote the hour in the log.",
    ]),
    ("Chapter Two", [
        "A ship passed at midnight without a sound, its lights steady and small.",
        "In the morning the log had a second line in a hand that was not his own.",
    ]),
]
ISLANDS = [
    ("Departure", [
        "We left the harbour with three maps, two of which disagreed about everything.",
    ]),
    ("The Third Island", [
        "The third island was not on any map, which made it by far the most interesting.",
    ]),
]
CRANE_LOG = [
    "Ship's log of the schooner Heron, kept by A. Crane.",
    "Day 1. Wind west, moderate. All hands well. Cook promises bread tomorrow.",
    "Day 2. Wind west, fresh. No bread. Cook promises bread tomorrow.",
    "Day 3. Calm. Bread at last, and everyone agrees it was worth the wait.",
]
READING_TIPS = [
    "Reading tips for the sample reader",
    "Books in a directory under the books directory form one collection on the reader.",
    "Shift+Up and Shift+Down change the order, Ctrl+S keeps it in index.order.",
    "Actions / Scan and create colections writes the reader's database.",
]
FIELD_NOTES = [
    "Field notes",
    "Moss grows on the north side, except where it does not.",
    "The river is colder than it looks and wider than it sounds.",
]
VERSES = [
    "Снег идёт, и город тише,",
    "и фонарь над крышей выше,",
    "и шаги твои слышней —",
    "в тишине январских дней.",
]
GUIDE = [
    "This guide is a sample PDF of the Quirebay demo reader.",
    "The left panel shows the reader, the right panel local files.",
    "F5 copies, F6 moves, F7 makes a directory, F8 deletes.",
    "F9 copies FB2 books and converts them to EPUB on the way.",
]


def volumes():
    """Returns {volume: {relative path: bytes}} without the database files."""
    prs = {
        "index.order": "Russian\nAdventure\nHandbooks\n",
        "Russian/index.name": "Русская проза",
        "Russian/index.order":
            "zorin_winter_train.fb2\nvetrova_quiet_harbour.fb2.zip\nlebedev_white_nights.lrf\n",
        "Russian/zorin_winter_train.fb2":
            fb2("Пётр", "Андреевич", "Зорин", "Зимний поезд", "ru", WINTER_TRAIN,
                encoding="windows-1251", cover=png(120, 180, winter_cover)),
        "Russian/vetrova_quiet_harbour.fb2.zip":
            fb2_zip("vetrova_quiet_harbour.fb2",
                    fb2("Ольга", "Сергеевна", "Ветрова", "Тихая гавань", "ru", QUIET_HARBOUR)),
        "Russian/lebedev_white_nights.lrf":
            lrf("Лебедев Николай", "Белые ночи", "ru", "QBDEMO0000001", WHITE_NIGHTS_NOTE),
        "Adventure/index.order":
            "marsh_lighthouse.epub\ngreenwood_compass.lrf\nSea_stories\n",
        "Adventure/marsh_lighthouse.epub":
            epub("Jonathan Marsh", "The Lighthouse Keeper", "en",
                 "5d0c2f7e-8a61-4c1e-9a59-0d6f3c1a0001", LIGHTHOUSE),
        "Adventure/greenwood_compass.lrf":
            lrf("Ada Greenwood", "The Brass Compass", "en", "QBDEMO0000002",
                "A compass that points at whatever its owner has lost."),
        "Adventure/Sea_stories/hale_between_the_tides.fb2":
            fb2("Thomas", "", "Hale", "Between the Tides", "en", TIDES),
        "Adventure/Sea_stories/crane_ships_log.txt": txt(CRANE_LOG),
        "Adventure/Sea_stories/Far_North/index.name": "Далёкий север",
        "Adventure/Sea_stories/Far_North/ivanova_ice.fb2":
            fb2("Анна", "", "Иванова", "Голос льда", "ru", ICE),
        "Handbooks/quirebay_guide.pdf": pdf("Quirebay sample guide", "Quirebay", GUIDE),
        "Handbooks/reading_tips.txt": txt(READING_TIPS),
    }
    sd = {
        "greenwood_letters.lrf":
            lrf("Ada Greenwood", "Letters from the Coast", "en", "QBDEMO0000003",
                "Letters written between two lighthouses."),
        "Poetry/index.name": "Стихи",
        "Poetry/vetrova_january.fb2":
            fb2("Ольга", "Сергеевна", "Ветрова", "Январь", "ru", VERSES,
                encoding="windows-1251"),
        "Travel/marsh_three_maps.epub":
            epub("Jonathan Marsh", "Three Maps", "en", "5d0c2f7e-8a61-4c1e-9a59-0d6f3c1a0002",
                 ISLANDS),
        "Travel/field_notes.txt": txt(FIELD_NOTES),
        "Travel/hale_harbour_lights.fb2.zip":
            fb2_zip("hale_harbour_lights.fb2",
                    fb2("Thomas", "", "Hale", "Harbour Lights", "en", TIDES[:2])),
    }
    as_bytes = lambda d: {k: (v.encode("utf-8") if isinstance(v, str) else v) for k, v in d.items()}
    return {"Reader": (PRS_BOOKS, as_bytes(prs)), "SD card": (SD_BOOKS, as_bytes(sd))}


# --- the databases ------------------------------------------------------------------------

MIME = {".lrf": "application/x-sony-bbeb", ".pdf": "application/pdf", ".txt": "text/plain",
        ".epub": "application/epub+zip"}
DATE = "Fri, 1 Mar 2024 12:00:00 UTC"


def text_element(prefix, book, files, books_dir, sourceid, status):
    rel, ident, author, title, position = book
    path = f"{books_dir}/{rel}"
    size = len(files[rel]) if rel in files else 1234
    ext = os.path.splitext(rel)[1]
    attrs = [("author", author), ("date", DATE), ("id", str(ident)), ("mime", MIME.get(ext, ""))]
    if position:
        attrs.append(("page", str(position[0])))
    attrs += [("path", path), ("size", str(size)), ("sourceid", sourceid)]
    if status:
        attrs.append(("status", "0"))
    attrs.append(("title", title))
    head = f"<{prefix}text " + " ".join(f'{k}="{esc(v)}"' for k, v in attrs)
    if not position:
        return head + "/>\n"
    page, pages = position
    return (head + ">\n"
            f'  <{prefix}bookmark date="{DATE}" page="{page}" pages="{pages}"/>\n'
            f"</{prefix}text>\n")


def media_xml(files):
    # (path below the books directory, id, author, title, (page, pages) or None)
    books = [
        ("Russian/zorin_winter_train.fb2", 1, "Зорин Пётр Андреевич", "Зимний поезд", (47, 96)),
        ("Adventure/marsh_lighthouse.epub", 2, "Jonathan Marsh", "The Lighthouse Keeper", None),
        ("Adventure/greenwood_compass.lrf", 3, "Ada Greenwood", "The Brass Compass", None),
        ("Handbooks/quirebay_guide.pdf", 4, "Quirebay", "Quirebay sample guide", None),
        # Deleted from the reader since the last scan: the next scan removes this entry.
        ("Old/removed_long_ago.lrf", 5, "Someone", "A Book That Is Gone", None),
    ]
    out = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           f'<xdbLite xmlns="{XDB_NS}" xmlns:xs1="{XS1_NS}" nextID="8">\n'
           "<library>\n<records>\n")
    for book in books:
        out += text_element("xs1:", book, files, PRS_BOOKS, "1", True)
    out += ('<xs1:playlist id="6" sourceid="0" title="Adventure">\n'
            '  <xs1:item id="2"/>\n  <xs1:item id="3"/>\n</xs1:playlist>\n'
            '<xs1:playlist id="7" sourceid="0" title="Old"/>\n')
    out += "</records>\n</library>\n</xdbLite>\n"
    return out.encode("utf-8")


def cache_xml(files):
    books = [
        ("greenwood_letters.lrf", 500, "Ada Greenwood", "Letters from the Coast", (3, 40)),
        ("Travel/marsh_three_maps.epub", 501, "Jonathan Marsh", "Three Maps", None),
    ]
    out = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           f'<cache xmlns="{CACHE_NS}">\n')
    for book in books:
        out += "  " + text_element("", book, files, SD_BOOKS, "500", False).replace(
            "\n  <", "\n    <").replace("\n</", "\n  </")
    out += '  <playlist id="502" sourceid="0" title="Travel">\n    <item id="501"/>\n  </playlist>\n'
    out += "</cache>\n"
    return out.encode("utf-8")


# --- output -------------------------------------------------------------------------------


def main():
    tree = {}
    for volume, (books_dir, files) in volumes().items():
        for rel, data in files.items():
            tree[f"{volume}/{books_dir}/{rel}"] = data
        if volume == "Reader":
            tree[f"{volume}/database/cache/media.xml"] = media_xml(files)
        else:
            tree[f"{volume}/Sony Reader/database/cache.xml"] = cache_xml(files)

    for volume in ("Reader", "SD card"):
        shutil.rmtree(os.path.join(HERE, volume), ignore_errors=True)
    for rel, data in sorted(tree.items()):
        path = os.path.join(HERE, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '    <qresource prefix="/demo">']
    lines += [f"        <file>{esc(rel)}</file>" for rel in sorted(tree)]
    lines += ["    </qresource>", "</RCC>", ""]
    with open(os.path.join(HERE, "demo.qrc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print(f"{len(tree)} files written under {HERE}")


if __name__ == "__main__":
    main()
