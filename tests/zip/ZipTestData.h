#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

// Content generators and small file helpers shared by the zip tests.
namespace ziptest
{

inline QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray a(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        a[i] = char(g.generate() & 0xff);
    return a;
}

// Text that deflates to roughly a third: words drawn from a small vocabulary.
inline QByteArray wordText(qsizetype n, quint32 seed)
{
    static const char* const words[] = {"книга ",   "reader ", "collection ", "author ", "title ",
                                        "the ",     "of ",     "and ",        "zip ",    "\n",
                                        "deflate ", "Quire ",  "bay ",        "1987 ",   "page "};
    QRandomGenerator g(seed);
    QByteArray a;
    a.reserve(n + 16);
    while (a.size() < n)
        a.append(words[g.bounded(int(std::size(words)))]);
    a.truncate(n);
    return a;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ziptest
