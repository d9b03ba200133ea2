#pragma once

#include <QByteArray>
#include <QList>
#include <QTextStream>

// quirebay --info FILE...: the metadata of each file without the window, for scripts.
//
// One line per file that could be read, on `out`, six fields separated by tabs:
//   path  kind  author  title  date  size
// path as given (decoded for display); kind one of fb2 lrf pdf rtf txt epub; date as "Tue, 5 Mar
// 2024 09:07:03 UTC"; size in bytes (2147483647 for files of 2 GiB or more). A tab, line break,
// carriage return or backslash inside a field is written as \t, \n, \r or \\. A file that could not
// be read gets one line on `err` ("quirebay: FILE: ...") and no line on `out`. Result: 0 when every
// file was read, 1 when any was not, 2 when no file was named. Files are named by the file system's
// bytes, as the command line gave them.
int runInfo(const QList<QByteArray>& files, const QString& fb2Pattern, QTextStream& out,
            QTextStream& err);
