#pragma once

#include "support/BookWriters.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

// The shelf the book-reading benchmarks read: 1 MB FB2 books, alternately windows-1251 and
// UTF-8, with inline markup in their paragraphs.

// QUIREBAY_BENCH_BOOKS overrides the shelf size for quick profiling runs.
inline const int kShelfBooks = qEnvironmentVariableIsSet("QUIREBAY_BENCH_BOOKS")
                                   ? qEnvironmentVariableIntValue("QUIREBAY_BENCH_BOOKS")
                                   : 1000;
inline constexpr qint64 kShelfBookBytes = 1024 * 1024;

// Book i of the shelf; with an annotation its description ends near 1.5 KB, as real books' do.
inline QByteArray shelfBook(int i, bool annotated = false)
{
    const QString text = QStringLiteral(
        "Князь Андрей, не отвечая, смотрел на небо, высокое, <emphasis>бесконечное</emphasis>"
        " небо, и думал о том, что всё пустое, всё обман, кроме этого неба.");
    const QByteArray encoding = (i % 2) ? QByteArray("UTF-8") : QByteArray("windows-1251");
    QByteArray book =
        fb2Bytes({{QStringLiteral("Лев"), QStringLiteral("Николаевич"),
                   QStringLiteral("Толстой %1").arg(i)}},
                 QStringLiteral("Война и мир, том %1").arg(i), encoding, kShelfBookBytes, text);
    // The writer escapes the paragraph; the inline markup is wanted as markup here.
    book.replace("&lt;emphasis&gt;", "<emphasis>");
    book.replace("&lt;/emphasis&gt;", "</emphasis>");
    if (annotated) {
        const QString annotation =
            QStringLiteral("<annotation><p>") +
            QStringLiteral("Роман-эпопея о русском обществе в эпоху войн против Наполеона. ")
                .repeated(8) +
            QStringLiteral("</p></annotation>\n<lang>");
        QStringEncoder encoder(encoding.constData());
        book.replace("<lang>", QByteArray(encoder.encode(annotation)));
    }
    return book;
}
