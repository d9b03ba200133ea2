// Converting one FB2 book to EPUB: about 1 MiB of Russian text in windows-1251 with the usual
// inline markup, 50 sections and a cover picture. The whole conversion (read, parse, write the
// documents, zip, copy to the destination), and for comparison the parse alone.
//
// Run: bench_convert. The book sits in a temporary folder, in the page cache.

#include "common/Report.h"
#include "convert/Fb2Book.h"
#include "convert/Fb2ToEpub.h"
#include "settings/Settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

// A photograph-like cover: noise over a gradient does not compress much, like a real one.
QByteArray coverJpeg()
{
    QImage image(600, 800, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(48));
            image.setPixel(x, y, qRgb((x / 3 + n) & 255, (y / 4 + n) & 255, (x + y + n) & 255));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

QByteArray bookBytes()
{
    const QString paragraph = QStringLiteral(
        "<p>Князь Андрей, не отвечая, смотрел на небо, высокое, <emphasis>бесконечное</emphasis> "
        "небо, и думал о том, что всё пустое, всё <strong>обман</strong>, кроме этого неба.</p>\n");
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
        "xmlns:l=\"http://www.w3.org/1999/xlink\">\n<description><title-info><genre>prose_classic"
        "</genre><author><first-name>Лев</first-name><last-name>Толстой</last-name></author>"
        "<book-title>Война и мир</book-title><coverpage><image l:href=\"#cover.jpg\"/>"
        "</coverpage><lang>ru</lang></title-info></description>\n<body>\n");
    const QByteArray cover = coverJpeg();
    // 1 MiB in all; the cover's base64 is part of it.
    const qsizetype textBytes = 1024 * 1024 - cover.size() * 4 / 3 - 2000;
    const qsizetype perSection = textBytes / 50;
    for (int s = 0; s < 50; ++s) {
        text += QStringLiteral("<section><title><p>Глава %1</p></title>\n").arg(s + 1);
        for (qsizetype n = 0; n < perSection; n += paragraph.size())
            text += paragraph;
        text += QStringLiteral("</section>\n");
    }
    text += QStringLiteral("</body>\n<binary id=\"cover.jpg\" content-type=\"image/jpeg\">") +
            QString::fromLatin1(cover.toBase64(QByteArray::Base64Encoding)) +
            QStringLiteral("</binary>\n</FictionBook>\n");
    QStringEncoder encoder("windows-1251");
    return encoder(text);
}

struct Place {
    QTemporaryDir dir;
    QByteArray book = bookBytes();
    QString source = dir.filePath(QStringLiteral("book.fb2"));
    QString target = dir.filePath(QStringLiteral("book.epub"));
    Settings settings;
    Place()
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(book) != book.size())
            qFatal("cannot write the book");
        settings.epub_tmp_dir = dir.path();
    }
};

Place& place()
{
    static Place p;
    return p;
}

void BM_Fb2ToEpub(benchmark::State& state)
{
    Place& p = place();
    SilentReport report;
    for (auto _ : state) {
        if (!fb2ToEpub(p.source, p.target, report, p.settings))
            state.SkipWithError("conversion failed");
        state.PauseTiming();
        QFile::remove(p.target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * p.book.size());
}
BENCHMARK(BM_Fb2ToEpub)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state)
{
    Place& p = place();
    for (auto _ : state) {
        Fb2Book book;
        benchmark::DoNotOptimize(readFb2Book(p.book, book));
    }
    state.SetBytesProcessed(state.iterations() * p.book.size());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

} // namespace
