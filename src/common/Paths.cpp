#include "common/Paths.h"

#include "common/FileIdentity.h"

namespace
{
constexpr QChar kSeparator = QLatin1Char('/');

QStringView withoutTrailingSeparators(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == kSeparator)
        --end;
    return QStringView(path).left(end);
}

// Where the part of path below root begins, or -1 when path does not lie inside root.
qsizetype belowRootStart(const QString& path, const QString& rootText)
{
    const QStringView root = withoutTrailingSeparators(rootText);
    // "/media/a" holds "/media/a/b", not "/media/ab".
    if (path.startsWith(root) && (path.size() == root.size() || root.endsWith(kSeparator) ||
                                  path.at(root.size()) == kSeparator))
        return root.size();
    // Only the file system knows whether another spelling names the root: one that ignores
    // letter case, a link or a second mount leads to the same directory.
    const FileIdentity rootIdentity = fileIdentity(root.toString());
    if (!rootIdentity.valid)
        return -1;
    for (qsizetype end = path.size(); end > 0; end = path.lastIndexOf(kSeparator, end - 1)) {
        if (fileIdentity(path.left(end)) == rootIdentity)
            return end;
    }
    return -1;
}
} // namespace

QString childPath(const QString& dir, const QString& name)
{
    qsizetype end = dir.size();
    while (end > 0 && dir.at(end - 1) == kSeparator)
        --end;
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == kSeparator)
        ++start;
    QString path;
    path.reserve(end + 1 + name.size() - start);
    path.append(QStringView(dir).left(end)).append(kSeparator).append(QStringView(name).mid(start));
    return path;
}

bool isWithinRoot(const QString& path, const QString& root)
{
    return root.isEmpty() || belowRootStart(path, root) >= 0;
}

QString relativeToRoot(const QString& path, const QString& root)
{
    qsizetype start = belowRootStart(path, root);
    if (start < 0)
        return path;
    while (start < path.size() && path.at(start) == kSeparator)
        ++start;
    return path.mid(start);
}
