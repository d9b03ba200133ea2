#include "dialogs/Config.h"

#include "common/Questions.h"
#include "dialogs/Colours.h"
#include "dialogs/ConfigBindings.h"
#include "dialogs/EditCSS.h"
#include "dialogs/WindowState.h"
#include "settings/ConfigChecks.h"
#include "ui_Config.h"

#include <QColorDialog>
#include <QSettings>

namespace
{
const QString group = QStringLiteral("Config");
const QColor validColour(128, 255, 128);
const QColor invalidColour(255, 128, 128);

QString redLine(const QString& text)
{
    return QStringLiteral("<b><font color=#ff0000>%1</font></b>").arg(text);
}

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour, bool allGroups = false)
{
    QPalette p = widget->palette();
    if (allGroups) {
        p.setColor(role, colour);
    } else {
        p.setColor(QPalette::Active, role, colour);
        p.setColor(QPalette::Inactive, role, colour);
    }
    widget->setPalette(p);
}
} // namespace

Config::Config(QWidget* parent) : QDialog(parent), ui(new Ui::Config)
{
    ui->setupUi(this);
    ui->Wine_box1->setEnabled(false);

    Settings& s = settings();
    if (!s.loaded)
        s.load();
    s.configDialogOpen = true;
    savedCollNamesRule = s.collNamesRule;
    std::copy(std::begin(s.sortRule), std::end(s.sortRule), std::begin(savedSortRules));

    connect(ui->ok_b, &QPushButton::pressed, this, &Config::accept);
    connect(ui->cancel_b, &QPushButton::pressed, this, &Config::reject);
    connect(ui->dir_help, &QPushButton::clicked, this, &Config::explainRules);
    connect(ui->epub_editstyles, &QPushButton::clicked, this, &Config::editStyles);
    for (const ConfigBinding& row : configBindings())
        bind(row);
    syncDependents();

    QSettings store;
    store.beginGroup(group);
    ui->tabs->setCurrentIndex(store.value(QStringLiteral("current_index"), 0).toInt());
    s.EPUB_styles = decodeStyles(
        store.value(QStringLiteral("EPUB_styles"), encodeStyles(defaultStyleSheet())).toString());
    store.endGroup();
    s.current_index = ui->tabs->currentIndex();
    connect(ui->tabs, &QTabWidget::currentChanged, this,
            [](int index) { settings().current_index = index; });
}

Config::~Config()
{
    QSettings store;
    store.setValue(group + QStringLiteral("/current_index"), ui->tabs->currentIndex());
    settings().configDialogOpen = false;
    delete ui;
}

template <typename T> T* Config::widget(const char* name) const
{
    auto* w = findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("Config: no widget %s of the kind its binding needs", name);
    return w;
}

// Setting a widget's value fires its connection, so a path or rule from the record is checked
// as typed text would be.
void Config::bind(const ConfigBinding& row)
{
    using B = ConfigBinding;
    const Settings& s = settings();
    switch (row.kind) {
    case B::Check: {
        auto* box = widget<QAbstractButton>(row.widget);
        const auto key = std::get<bool Settings::*>(row.key);
        connect(box, &QAbstractButton::clicked, this, [this, key](bool on) {
            settings().*key = on;
            enableDependents();
        });
        box->setChecked(s.*key);
        break;
    }
    case B::Radio:
    case B::SortCriterion: {
        auto* radio = widget<QRadioButton>(row.widget);
        const auto key = std::get<bool Settings::*>(row.key);
        const bool sort = row.kind == B::SortCriterion;
        connect(radio, &QRadioButton::toggled, this, [this, key, sort](bool on) {
            settings().*key = on;
            if (sort)
                checkSort();
            else if (key == &Settings::f9_lrf)
                Q_EMIT f9LabelChanged(settings().f9Label());
        });
        radio->setChecked(s.*key);
        break;
    }
    case B::RadioOff: // its partner writes the key; syncDependents checks it
        break;
    case B::Text: {
        auto* edit = widget<QLineEdit>(row.widget);
        const auto key = std::get<QString Settings::*>(row.key);
        connect(edit, &QLineEdit::textChanged, this,
                [key](const QString& text) { settings().*key = text; });
        edit->setText(s.*key);
        break;
    }
    case B::Spin: {
        auto* spin = widget<QSpinBox>(row.widget);
        const auto key = std::get<int Settings::*>(row.key);
        connect(spin, &QSpinBox::valueChanged, this, [key](int value) { settings().*key = value; });
        spin->setValue(s.*key);
        break;
    }
    case B::Colour: {
        auto* button = widget<QPushButton>(row.widget);
        const auto key = std::get<Rgb Settings::*>(row.key);
        connect(button, &QPushButton::clicked, this,
                [this, button, key] { chooseColour(button, settings().*key); });
        paint(button, QPalette::Button, toQColor(s.*key), true);
        break;
    }
    case B::Executable:
    case B::ReadableFile:
    case B::Directory:
    case B::CommandLine: {
        auto* edit = widget<QLineEdit>(row.widget);
        connect(edit, &QLineEdit::textChanged, this,
                [this, &row](const QString& text) { checkPath(row, text); });
        if (row.browse) {
            const bool directory = row.kind == B::Directory;
            connect(widget<QPushButton>(row.browse), &QPushButton::clicked, this,
                    [this, edit, &row, directory] { browse(edit, tr(row.what), directory); });
        }
        edit->setText(s.*std::get<QString Settings::*>(row.key));
        break;
    }
    case B::Rule: {
        auto* edit = widget<QLineEdit>(row.widget);
        connect(edit, &QLineEdit::textChanged, this,
                [this, &row](const QString& text) { checkRule(row, text); });
        edit->setText(s.*std::get<QString Settings::*>(row.key));
        break;
    }
    case B::Environment: {
        auto* edit = widget<QPlainTextEdit>(row.widget);
        connect(edit, &QPlainTextEdit::textChanged, this,
                [this, edit, &row] { checkEnvironment(row, edit->toPlainText()); });
        edit->setPlainText(s.*std::get<QString Settings::*>(row.key));
        break;
    }
    }
}

void Config::syncDependents()
{
    using B = ConfigBinding;
    const Settings& s = settings();
    // Checking one radio of a pair unchecks the other.
    for (const ConfigBinding& row : configBindings()) {
        if (row.kind == B::Radio || row.kind == B::RadioOff) {
            if (s.*std::get<bool Settings::*>(row.key) == (row.kind == B::Radio))
                widget<QRadioButton>(row.widget)->setChecked(true);
        }
    }

    enableDependents();
    Q_EMIT f9LabelChanged(s.f9Label());

    // Copies: a rejected value empties the key it is checked against.
    for (const ConfigBinding& row : configBindings()) {
        if (row.isPathField())
            checkPath(row, QString(s.*std::get<QString Settings::*>(row.key)));
        else if (row.kind == B::Environment)
            checkEnvironment(row, QString(s.*std::get<QString Settings::*>(row.key)));
    }
}

void Config::enableDependents()
{
    const Settings& s = settings();
    ui->concat_l->setEnabled(s.concatenate);
    ui->concat_s->setEnabled(s.concatenate);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->others_lprs), static_cast<QWidget*>(ui->others_prs),
          static_cast<QWidget*>(ui->others_lsd), static_cast<QWidget*>(ui->others_sd)})
        w->setEnabled(s.create_others);
    ui->coll_dummy->setEnabled(s.create_empty_collections);
    ui->tr_author->setEnabled(!s.translit_clear);
    ui->tr_title->setEnabled(!s.translit_clear);
}

bool Config::settleStyleEditors(bool accepting)
{
    QList<EditCSS*> edited;
    for (EditCSS* editor : findChildren<EditCSS*>()) {
        if (editor->modified)
            edited.append(editor);
    }
    if (edited.isEmpty())
        return true;
    if (!accepting)
        return questions().question(this, EditCSS::tr("EPUB style sheet"),
                                    tr("The style sheet editor holds changes that were not "
                                       "saved.\nDo you want to discard them?"),
                                    Questions::Yes | Questions::No,
                                    Questions::No) == Questions::Yes;
    switch (EditCSS::askToKeep(this)) {
    case Questions::Save:
        for (EditCSS* editor : std::as_const(edited))
            editor->keepText();
        return true;
    case Questions::Discard:
        return true;
    default:
        return false;
    }
}

void Config::accept()
{
    if (!settleStyleEditors(true))
        return;
    saveWindowGeometry(this, group);
    QDialog::accept();
}

void Config::reject()
{
    if (!settleStyleEditors(false))
        return;
    saveWindowGeometry(this, group);
    Settings& s = settings();
    s.collNamesRule = savedCollNamesRule;
    std::copy(std::begin(savedSortRules), std::end(savedSortRules), std::begin(s.sortRule));
    QDialog::reject();
}

// Colours.

void Config::chooseColour(QPushButton* button, Rgb& key)
{
    QColorDialog dialog(toQColor(key), this);
    if (questions().runDialog(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return;
    key = toRgb(chosen);
    paint(button, QPalette::Button, chosen, true);
}

// Paths and the converter command line.

void Config::setIndicator(QLabel* indicator, bool valid)
{
    indicator->setText(valid ? tr("OK") : tr("NA"));
    paint(indicator, QPalette::Window, valid ? validColour : invalidColour);
}

void Config::checkPath(const ConfigBinding& row, const QString& text)
{
    using B = ConfigBinding;
    bool (*const accepts)(const QString&) = row.kind == B::Executable     ? isExecutableFile
                                            : row.kind == B::ReadableFile ? isReadableFile
                                            : row.kind == B::Directory    ? isDirectory
                                                                          : isConverterCommandValid;
    const bool valid = accepts(text);
    setIndicator(widget<QLabel>(row.indicator), valid);
    settings().*std::get<QString Settings::*>(row.key) = valid ? text : QString();
}

// The field's own check decides what reaches the key.
void Config::browse(QLineEdit* field, const QString& what, bool directory)
{
    const QString caption = tr("Select %1").arg(what);
    const QString chosen = directory
                               ? questions().existingDirectory(this, caption, field->text())
                               : questions().openFileName(this, caption, field->text(), QString());
    if (!chosen.isEmpty())
        field->setText(chosen);
}

// Rules, the sort set-up and the environment: these hold the OK button back.

void Config::report(Check which, bool valid, const QString& message)
{
    if (valid)
        problems.remove(which);
    else
        problems.insert(which, message);
    QString shown = valid ? QString() : message;
    for (auto it = problems.cbegin(); shown.isEmpty() && it != problems.cend(); ++it)
        shown = it.value();
    ui->errstr->setText(shown);
    showOkButton();
}

void Config::showOkButton()
{
    const bool valid = problems.isEmpty();
    ui->ok_b->setText(valid ? tr("OK") : tr("Invalid"));
    ui->ok_b->setEnabled(valid);
    paint(ui->ok_b, QPalette::Button, valid ? validColour : invalidColour, true);
}

void Config::checkRule(const ConfigBinding& row, const QString& text)
{
    Settings& s = settings();
    CompiledRule& rule = row.level == 0 ? s.collNamesRule : s.sortRule[row.level - 1];
    const RuleCheck result = checkReplacementRule(text);
    if (result.valid()) {
        rule.pattern.setPattern(result.pattern);
        rule.replacement = result.replacement;
        s.*std::get<QString Settings::*>(row.key) = text;
    }
    const QString message =
        result.state == RuleCheck::BadPattern ? redLine(result.error) : QString();
    report(Check(DirRule + row.level), result.valid(), message);
    if (row.level > 0 && result.valid())
        checkSort();
}

void Config::checkSort()
{
    const Settings& s = settings();
    const bool dates[3] = {s.sort1_date, s.sort2_date, s.sort3_date};
    const QList<QList<QWidget*>> ruleWidgets = {{ui->s1_l, ui->s1_re, ui->s1_cs, ui->s1_gr},
                                                {ui->s2_l, ui->s2_re, ui->s2_cs, ui->s2_gr},
                                                {ui->s3_l, ui->s3_re, ui->s3_cs, ui->s3_gr}};
    for (int level = 0; level < 3; ++level) {
        for (QWidget* w : ruleWidgets[level])
            w->setEnabled(!dates[level]);
    }
    const bool valid = isSortSetupValid(s);
    report(SortSetup, valid,
           valid ? QString() : redLine(tr("auhtor/title/data should appear only once")));
}

void Config::checkEnvironment(const ConfigBinding& row, const QString& text)
{
    const bool valid = isEnvironmentValid(text);
    auto* indicator = widget<QLabel>(row.indicator);
    setIndicator(indicator, valid);
    paint(indicator, QPalette::Button, valid ? validColour : invalidColour);
    if (valid)
        settings().*std::get<QString Settings::*>(row.key) = text;
    report(Environment, valid,
           valid ? QString() : redLine(tr("Invalid environment syntax: should be VAR=VALUE pair")));
}

// Help and the style-sheet editor.

void Config::explainRules()
{
    questions().information(
        this, QStringLiteral("dir. name replacement"),
        tr("<h3><center>\"Directory\" => \"collection name\" replacement</center></h3><p>If you "
           "leave this field empty collection names will exactly reflect corresponding directory "
           "names.</p><p>But you can replace some character from directory name to some other "
           "characters in collection names. The replacement syntax is:<br><br> <b>s/<font "
           "color=#0000FF>regexp</font>/<font color=#0000FF>replacement</font>/</b></p><p>Any "
           "character may be used as a delimiter instead of \"/\". The syntax of regular "
           "expression is pretty much perl/sed like, so I won't explain it here. The only "
           "difference is usage of <font color=#0000FF>\\1</font> like patterns as part of "
           "replcement string instead of <font color=#0000FF>$1</font></p><p>More about Qt "
           "regular expressions - <a "
           "href=https://doc.qt.io/qt-6/qregularexpression.html>here</a></p>Examples:<br><b>s/_/ "
           "/</b> - Change every underscore symbol to space<br><b>s/Title_([^)]*)/\\1/</b> - "
           "Change Title_SOMETHING to SOMETHING<br>"));
}

void Config::editStyles()
{
    auto* editor = new EditCSS(this);
    editor->restoreAndShow();
}
