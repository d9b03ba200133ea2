#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_lrf, fuzz_fb2 and fuzz_epub: small books of every shape the
readers know (encodings, versions, zipped and plain) and a few broken ones. The files are
committed; run again only to change them."""
import io, os, struct, zipfile, zlib

here = os.path.dirname(os.path.abspath(__file__))


def saver(target):
    out = os.path.join(here, "corpus", target)
    os.makedirs(out, exist_ok=True)

    def save(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    return save


AUTHOR = "Лев Толстой"
TITLE = "Война и мир"

# LRF: header, zlib-compressed information block.
def lrf(block, version=1000, csize=None, usize=None):
    z = zlib.compress(block, 9)
    head = b"L\0R\0F\0\0\0" + struct.pack("<H", version)
    head += b"\0" * (0x4C - len(head))
    head += struct.pack("<H", len(z) if csize is None else csize)
    if version >= 800:
        head += struct.pack("<HI", 0x14, 0)
    head += struct.pack("<I", len(block) if usize is None else usize)
    return head + z


def info_xml(encoding_decl="UTF-16", title=TITLE, author=AUTHOR):
    return ('<?xml version="1.0" encoding="%s"?>\n<Info version="1.1"><BookInfo>'
            '<Title reading="">%s</Title><Author reading="">%s</Author></BookInfo>'
            '<DocInfo><Language>ru</Language></DocInfo></Info>\n' % (encoding_decl, title, author))


save = saver("fuzz_lrf")
save("utf16le_bom.lrf", lrf(b"\xff\xfe" + info_xml().encode("utf-16-le")))
save("utf16le_bom_decl_utf8.lrf", lrf(b"\xff\xfe" + info_xml("UTF-8").encode("utf-16-le")))
save("v799.lrf", lrf(info_xml("UTF-8").encode(), version=799))
save("utf8_nested.lrf", lrf('<Info><Title>A<i>B</i>C</Title><x><Author>Z</Author></x></Info>'.encode()))
save("short_entity.lrf", lrf(b'<!DOCTYPE Info [<!ENTITY n "&#160;">]><Info><Title>a&n;b</Title></Info>'))
save("lying_size.lrf", lrf(info_xml("UTF-8").encode(), usize=10))

# FB2: plain in several encodings, zipped.
def fb2(encoding, authors=((("Лев", "Николаевич", "Толстой"),)), title=TITLE):
    decl = "UTF-16" if encoding.startswith("utf-16") else encoding
    parts = ['<?xml version="1.0" encoding="%s"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/'
             'fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink"><description><title-info>'
             '<genre>prose</genre>' % decl]
    for a in authors[0] if isinstance(authors[0][0], tuple) else authors:
        parts.append("<author><first-name>%s</first-name><middle-name>%s</middle-name>"
                     "<last-name>%s</last-name></author>" % a)
    parts.append("<book-title>%s</book-title></title-info></description><body><section><p>"
                 "Текст <emphasis>книги</emphasis>.</p></section></body>"
                 '<binary id="c.jpg" content-type="image/jpeg">/9j/4AAQ</binary></FictionBook>\n' % title)
    text = "".join(parts)
    if encoding == "utf-16-le":
        return b"\xff\xfe" + text.encode("utf-16-le")
    if encoding == "utf-16-be":
        return b"\xfe\xff" + text.encode("utf-16-be")
    return text.encode(encoding)


def zipped(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 2, 3, 4, 6))
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


save = saver("fuzz_fb2")
save("utf8.fb2", fb2("utf-8"))
save("cp1251.fb2", fb2("windows-1251"))
save("koi8r.fb2", fb2("koi8-r"))
save("utf16le.fb2", fb2("utf-16-le"))
save("utf16be.fb2", fb2("utf-16-be"))
save("two_authors.fb2", fb2("utf-8", authors=(("A", "B", "C"), ("D", "E", "F"))))
save("deflated.fb2.zip", zipped([("book.fb2", fb2("utf-8"), zipfile.ZIP_DEFLATED)]))
save("stored.fb2.zip", zipped([("x.txt", fb2("windows-1251"), zipfile.ZIP_STORED)]))
save("prefixed.fb2", b'<fb:FictionBook xmlns:fb="x"><fb:description/></fb:FictionBook>')
save("crossing.fb2", b"<FictionBook><description><title-info><a><b></a></b></title-info></description></FictionBook>")

# EPUB: container, package.
def container(*roots):
    return ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:'
            'xmlns:container"><rootfiles>%s</rootfiles></container>' % "".join(
                '<rootfile full-path="%s" media-type="application/oebps-package+xml"/>' % r
                for r in roots)).encode()


def opf(creator=AUTHOR, title=TITLE):
    return ('<?xml version="1.0" encoding="UTF-8"?><package xmlns="http://www.idpf.org/2007/opf" '
            'version="2.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>%s'
            '</dc:title><dc:creator>%s</dc:creator></metadata></package>' % (title, creator)).encode()


save = saver("fuzz_epub")
save("book.epub", zipped([("mimetype", b"application/epub+zip", zipfile.ZIP_STORED),
                          ("META-INF/container.xml", container("OEBPS/content.opf"), zipfile.ZIP_DEFLATED),
                          ("OEBPS/content.opf", opf(), zipfile.ZIP_DEFLATED)]))
save("two_roots.epub", zipped([("META-INF/container.xml", container("a.opf", "b.opf"), zipfile.ZIP_STORED),
                               ("a.opf", opf("A", "A"), zipfile.ZIP_STORED),
                               ("b.opf", opf("B", "B"), zipfile.ZIP_STORED)]))
save("no_package.epub", zipped([("META-INF/container.xml", container("gone.opf"), zipfile.ZIP_STORED)]))

# Covers: the same kinds carrying a picture, each named the way its format names it.
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de"
                    "0000000c4944415408d763f8cfc0000003010100c9fe92ef0000000049454e44ae426082")
save = saver("fuzz_covers")
save("cover.fb2", fb2("utf-8").replace(b"<book-title>", b'<coverpage><image l:href="#p.png"/>'
                                        b"</coverpage><book-title>").replace(
    b"</FictionBook>", b'<binary id="p.png" content-type="image/png">' +
    __import__("base64").b64encode(PNG) + b"</binary></FictionBook>"))
thumb = lrf(info_xml("UTF-8").encode())
thumb = thumb[:0x50] + struct.pack("<I", len(PNG)) + thumb[0x54:] + PNG
save("thumbnail.lrf", thumb)
cover_opf = ('<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0">'
             '<metadata><meta name="cover" content="c"/></metadata><manifest>'
             '<item id="c" href="img/c.png" media-type="image/png"/>'
             '<item id="p" href="p.xhtml" media-type="application/xhtml+xml" properties="cover-image"/>'
             '</manifest><spine><itemref idref="p"/></spine></package>').encode()
page = b'<html xmlns="http://www.w3.org/1999/xhtml"><body><img src="img/c.png"/></body></html>'
save("cover.epub", zipped([("mimetype", b"application/epub+zip", zipfile.ZIP_STORED),
                           ("META-INF/container.xml", container("OEBPS/content.opf"), zipfile.ZIP_DEFLATED),
                           ("OEBPS/content.opf", cover_opf, zipfile.ZIP_DEFLATED),
                           ("OEBPS/p.xhtml", page, zipfile.ZIP_DEFLATED),
                           ("OEBPS/img/c.png", PNG, zipfile.ZIP_STORED)]))
