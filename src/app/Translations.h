#pragma once

#include <QLocale>
#include <QTranslator>

// Qt's own catalogue and the application's for a locale (the system's by default), installed for
// the lifetime of this object (a translator leaves the application when it is destroyed). The
// application's catalogue is looked up in the working directory, then beside the installed program,
// then in the copy built into it; a missing catalogue leaves the texts in English.
class Translations
{
public:
    explicit Translations(const QLocale& locale = QLocale::system());
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

private:
    QTranslator qt;
    QTranslator own;
};
