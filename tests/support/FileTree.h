#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QStringList>

// Creates the entries under root: a name ending in "/" is a directory, any other a file with
// the given content (one byte when none is given).
inline void makeTree(const QString& root, const QStringList& names,
                     const QHash<QString, QByteArray>& contents = {})
{
    QDir dir(root);
    for (const QString& name : names) {
        if (name.endsWith(QLatin1Char('/'))) {
            dir.mkpath(name);
            continue;
        }
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            dir.mkpath(name.left(slash));
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(contents.value(name, QByteArrayLiteral("x")));
    }
}

// Every entry below root, hidden ones included, as makeTree names them, sorted.
inline QStringList treeOf(const QString& root)
{
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = base.relativeFilePath(fi.filePath());
        names.append(fi.isDir() && !fi.isSymLink() ? rel + QLatin1Char('/') : rel);
    }
    names.sort();
    return names;
}

// The lines of a text file, without the final line end; empty when it cannot be read.
inline QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
