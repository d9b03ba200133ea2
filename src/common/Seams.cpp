/*
 * Two file-level slots hold the Questions object and the report factory that other code reaches
 * through questions() and openReport(). Each install call swaps its slot and hands back the old
 * value, so a caller can put it back later. The four shorthands only fill a Message and pass it to
 * the virtual ask(), so an implementation sees each of them as one kind of call.
 */
#include "common/Questions.h"
#include "common/Report.h"

#include <QtGlobal>

#include <utility>

namespace
{
Questions* installedQuestions = nullptr;
ReportFactory installedReportFactory;
} // namespace

Questions& questions()
{
    // Checked only in builds with assertions enabled; the install call has to come first in every
    // build.
    Q_ASSERT_X(installedQuestions, "questions()", "no Questions implementation installed");
    return *installedQuestions;
}

Questions* installQuestions(Questions* q)
{
    return std::exchange(installedQuestions, q);
}

Questions::Button Questions::information(QWidget* parent, const QString& title, const QString& text)
{
    return ask({Information, title, text, Ok, NoButton, parent});
}

Questions::Button Questions::warning(QWidget* parent, const QString& title, const QString& text)
{
    return ask({Warning, title, text, Ok, NoButton, parent});
}

Questions::Button Questions::critical(QWidget* parent, const QString& title, const QString& text)
{
    return ask({Critical, title, text, Ok, NoButton, parent});
}

Questions::Button Questions::question(QWidget* parent, const QString& title, const QString& text,
                                      int buttons, Button defaultButton)
{
    return ask({Question, title, text, buttons, defaultButton, parent});
}

Report* openReport(QWidget* parent)
{
    Q_ASSERT_X(installedReportFactory, "openReport()", "no report factory installed");
    return installedReportFactory(parent);
}

ReportFactory installReportFactory(ReportFactory factory)
{
    return std::exchange(installedReportFactory, std::move(factory));
}
