#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>

class Questions;
class Settings;

// The viewer configured for the book at path: fb2_viewer for an FB2 book, lrf_viewer for an LRF
// book. Empty when the book's kind has no viewer setting or the setting is empty: the desktop's
// default application is then to open it.
QString viewerFor(const QString& path, const Settings& settings);

// Watches one external viewer running on a book. The file manager does not wait for it; when
// the viewer ends badly (a crash, a non-zero exit code or no start at all), the user is told
// with its output. The Viewer deletes itself once its viewer is over.
class Viewer : public QObject
{
    Q_OBJECT
public:
    // Starts program with the book's path as its one argument.
    Viewer(const QString& program, const QString& path, Questions& questions);
    ~Viewer() override;

    QProcess* process;
    QString output; // everything the viewer has written so far

private Q_SLOTS:
    void on_read();
    void on_end(int exitCode, QProcess::ExitStatus exitStatus);
    void on_error(QProcess::ProcessError error);

private:
    void tell(const QString& text);

    Questions& questions;
    QString program;
    QStringDecoder decoder{QStringDecoder::System};
};
