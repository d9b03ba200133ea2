#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_unzip: small valid archives of every kind the reader knows,
and broken ones. Run from this directory; the files are committed."""
import io, os, struct, zipfile, zlib

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_unzip")
os.makedirs(out, exist_ok=True)
text = b"The quick brown fox jumps over the lazy dog. " * 40


def save(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def archive(entries, seekable=True, comment=b""):
    buf = io.BytesIO()

    class Unseekable:
        def write(self, b):
            return buf.write(b)

        def flush(self):
            pass

    with zipfile.ZipFile(buf if seekable else Unseekable(), "w") as z:
        z.comment = comment
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 2, 3, 4, 6))
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


class Keys:
    def __init__(self, password):
        self.k = [305419896, 591751049, 878082192]
        for c in password:
            self.update(c)

    def update(self, c):
        k = self.k
        k[0] = zlib.crc32(bytes([c]), k[0] ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = zlib.crc32(bytes([k[1] >> 24]), k[2] ^ 0xFFFFFFFF) ^ 0xFFFFFFFF

    def encrypt(self, data):
        res = bytearray()
        for p in data:
            t = (self.k[2] | 2) & 0xFFFF
            res.append(p ^ (((t * (t ^ 1)) >> 8) & 0xFF))
            self.update(p)
        return bytes(res)


def encrypted(name, data, password):
    crc = zlib.crc32(data)
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    payload = comp.compress(data) + comp.flush()
    header = bytes(range(1, 12)) + bytes([crc >> 24])
    payload = Keys(password).encrypt(header + payload)
    local = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 1, 8, 0x2000, 0x5821, crc,
                        len(payload), len(data), len(name), 0) + name + payload
    central = struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 20, 20, 1, 8, 0x2000, 0x5821,
                          crc, len(payload), len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def zip64_streamed(name, data, to_pipe):
    """As Info-ZIP compresses its standard input: a Zip64 field in the local header, and into a
    pipe a Zip64 data descriptor; the directory keeps 32-bit sizes."""
    crc = zlib.crc32(data)
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    payload = comp.compress(data) + comp.flush()
    flags = 8 if to_pipe else 0
    sizes = (0, 0) if to_pipe else (len(data), len(payload))
    extra = struct.pack("<HHQQ", 1, 16, *sizes)
    local = struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 45, flags, 8, 0x2000, 0x5821,
                        0 if to_pipe else crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name),
                        len(extra)) + name + extra + payload
    if to_pipe:
        local += struct.pack("<4sIQQ", b"PK\x07\x08", crc, len(payload), len(data))
    central = struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", 0x31E, 45, flags, 8, 0x2000,
                          0x5821, crc, len(payload), len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


valid = archive([("mimetype", b"application/epub+zip", zipfile.ZIP_STORED),
                 ("META-INF/container.xml", text, zipfile.ZIP_DEFLATED),
                 ("OEBPS/", b"", zipfile.ZIP_STORED)])
save("stored-and-deflated.zip", valid)
save("descriptors.zip", archive([("book.fb2", text, zipfile.ZIP_DEFLATED),
                                 ("plain.txt", b"plain", zipfile.ZIP_STORED)], seekable=False))
save("comment.zip", archive([("a", b"a" * 100, zipfile.ZIP_DEFLATED)], comment=b"hello " * 20))
save("empty-archive.zip", archive([]))
save("empty-entry.zip", archive([("empty", b"", zipfile.ZIP_DEFLATED)]))
save("encrypted-empty-password.zip", encrypted(b"secret.txt", text, b""))
save("encrypted-other-password.zip", encrypted(b"secret.txt", text, b"secret"))
save("zip64-local.zip", zip64_streamed(b"-", text, False))
save("zip64-descriptor.zip", zip64_streamed(b"-", text, True))
save("bomb.zip", archive([("zeros", b"\0" * (8 * 1024 * 1024), zipfile.ZIP_DEFLATED)]))

broken = bytearray(valid)
broken[len(broken) // 2] ^= 0xFF
save("flipped-byte.zip", bytes(broken))
save("truncated.zip", valid[: len(valid) - 30])
save("no-end-record.zip", valid[:-22])
odd = bytearray(valid)
cd = struct.unpack_from("<I", odd, len(odd) - 6)[0]
struct.pack_into("<H", odd, cd + 10, 12)  # an unsupported method in the directory
save("unsupported-method.zip", bytes(odd))
lying = bytearray(archive([("zeros", b"\0" * 100000, zipfile.ZIP_DEFLATED)]))
cd = struct.unpack_from("<I", lying, len(lying) - 6)[0]
struct.pack_into("<I", lying, 22, 10)
struct.pack_into("<I", lying, cd + 24, 10)
save("understated-size.zip", bytes(lying))
