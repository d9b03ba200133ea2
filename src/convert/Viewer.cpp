#include "convert/Viewer.h"

#include "common/Questions.h"
#include "settings/Settings.h"

QString viewerFor(const QString& path, const Settings& settings)
{
    switch (bookKindOf(path, settings.fb2_pattern)) {
    case KindFb2:
        return settings.fb2_viewer;
    case KindLrf:
        return settings.lrf_viewer;
    default:
        return QString();
    }
}

Viewer::Viewer(const QString& program, const QString& path, Questions& questions)
    : process(new QProcess), questions(questions), program(program)
{
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardError, this, &Viewer::on_read);
    connect(process, &QProcess::readyReadStandardOutput, this, &Viewer::on_read);
    connect(process, &QProcess::finished, this, &Viewer::on_end);
    connect(process, &QProcess::errorOccurred, this, &Viewer::on_error);
    process->start(program, {path}, QIODevice::ReadWrite);
}

Viewer::~Viewer()
{
    delete process;
}

void Viewer::on_read()
{
    // Viewers write in the system's encoding; a character may be split between two reads.
    output += decoder(process->readAll());
}

void Viewer::on_end(int exitCode, QProcess::ExitStatus exitStatus)
{
    on_read();
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        deleteLater();
        return;
    }
    // A normal end with a non-zero code is the viewer's own failure, not a success.
    const QString status =
        exitStatus == QProcess::CrashExit ? QStringLiteral("CRASHED") : QStringLiteral("FAILED");
    tell(output.isEmpty() ? tr("Exit code: %1, exit status: %2").arg(exitCode).arg(status)
                          : tr("Exit code: %1, exit status: %2\n\nProcess output:\n"
                               "--------------\n%3\n--------------")
                                .arg(exitCode)
                                .arg(status, output));
}

void Viewer::on_error(QProcess::ProcessError error)
{
    // A viewer that never started never finishes either: this is its only end.
    if (error == QProcess::FailedToStart)
        tell(tr("Can't start the viewer %1: %2").arg(program, process->errorString()));
}

void Viewer::tell(const QString& text)
{
    // The box may wait for the user while the event loop runs: leave before anything else can
    // reach this object.
    disconnect(process, nullptr, this, nullptr);
    deleteLater();
    questions.information(nullptr, tr("Viewer status"), text);
}
