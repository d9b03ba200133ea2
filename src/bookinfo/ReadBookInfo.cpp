#include "bookinfo/ReadBookInfo.h"

#include "bookinfo/BookReaders.h"

#include <QFileInfo>
#include <QLocale>
#include <limits>

QString formatBookDate(const QDateTime& time)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time.toUTC(), QStringLiteral("ddd, d MMM yyyy hh:mm:ss 'UTC'"));
}

qint32 bookSizeField(qint64 size)
{
    if (size < 0)
        return 0;
    if (size > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return qint32(size);
}

bool readBookInfo(BookInfo& info, BookCache& cache, const QString& path, BookKind kind)
{
    if (kind == KindNone)
        return false;
    const auto cached = cache.constFind(path);
    if (cached != cache.constEnd()) {
        info = cached.value();
        return true;
    }
    info.pages = 0;
    info.page = 0;
    bool ok = false;
    switch (kind) {
    case KindFb2:
        ok = readFb2Info(path, info);
        break;
    case KindLrf:
        ok = readLrfInfo(path, info);
        break;
    case KindPdf:
    case KindRtf:
    case KindTxt:
        ok = readPlainInfo(path, info);
        break;
    case KindEpub:
        ok = readEpubInfo(path, info);
        break;
    default:
        return false;
    }
    if (!ok)
        return false;

    const QFileInfo file(path);
    info.kind = kind;
    info.size = bookSizeField(file.size());
    QDateTime modified = file.lastModified();
    if (!modified.isValid())
        modified = QDateTime::currentDateTime();
    info.date = formatBookDate(modified);
    info.fromFile = true;
    cache.insert(path, info);
    return true;
}

bool readPanelBookInfo(const QString& name, BookCache& cache, const QString& directory,
                       BookInfo& info)
{
    return readBookInfo(info, cache, directory + QLatin1Char('/') + name, bookKindOf(name));
}
