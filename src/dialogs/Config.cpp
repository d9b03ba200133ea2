/*
 * Connects the dialog's widgets to the shared record behind settings(), so an edit reaches the
 * record at once and not on OK. The constructor saves the compiled rules, binds the widgets and
 * then runs syncDependents() for what binding leaves undone. Path fields go through checkPath(),
 * which empties the key of a rejected path but leaves OK enabled. Rules, the sort set-up and the
 * environment go through report(), whose map of open problems disables OK until it is empty.
 * accept() and reject() first settle unsaved style-sheet edits and may leave the dialog open.
 */
#include "dialogs/Config.h"

#include "common/Questions.h"
#include "dialogs/Colours.h"
#include "dialogs/EditCSS.h"
#include "dialogs/WindowState.h"
#include "settings/ConfigChecks.h"
#include "ui_Config.h"

#include <QColorDialog>
#include <QSettings>

namespace
{
// Stored settings of the dialog and its window geometry share this group name, so changing it
// would orphan the values users already have.
const QString group = QStringLiteral("Config");
const QColor validColour(128, 255, 128);
const QColor invalidColour(255, 128, 128);

QString redLine(const QString& text)
{
    return QStringLiteral("<b><font color=#ff0000>%1</font></b>").arg(text);
}

// Works on a copy of the palette and sets it back, since a widget's palette cannot be changed in
// place. Without allGroups the Disabled group keeps its old colour, so a widget that must show the
// colour while disabled needs allGroups set.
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

// The order matters: the record must be loaded and its compiled rules saved before bindWidgets(),
// because filling in the rule fields already runs slots that write to those rules.
Config::Config(QWidget* parent) : QDialog(parent), ui(new Ui::Config)
{
    ui->setupUi(this);
    ui->Wine_box1->setEnabled(false);

    Settings& s = settings();
    // A record already in memory is used as it stands, so the dialog shows its current values and
    // not necessarily the stored ones.
    if (!s.loaded)
        s.load();
    // Stays true for the whole life of the object, not just while the window is visible; the
    // destructor clears it.
    s.configDialogOpen = true;
    // checkRule() overwrites the compiled rules while the user types, so reject() needs these
    // copies to get back to the starting state.
    savedCollNamesRule = s.collNamesRule;
    std::copy(std::begin(s.sortRule), std::end(s.sortRule), std::begin(savedSortRules));

    // Both buttons act on pressed, so the dialog ends when the button goes down and not when it is
    // released.
    connect(ui->ok_b, &QPushButton::pressed, this, &Config::accept);
    connect(ui->cancel_b, &QPushButton::pressed, this, &Config::reject);
    bindButton(ui->dir_help, &Config::dirHelp);
    bindButton(ui->fb2viewer_browse, &Config::fb2_browse);
    bindButton(ui->lrfviewer_browse, &Config::lrf_browse);
    bindButton(ui->fb2lrf_browse, &Config::fb2lrf_browse);
    bindButton(ui->fb2styles_browse, &Config::fb2styles_browse);
    bindButton(ui->epub_tmp_browse, &Config::epub_tmp_br);
    bindButton(ui->fb2lrf_tmp_browse, &Config::fb2lrf_tmp_br);
    bindButton(ui->epub_editstyles, &Config::epub_editstyles);
    // Binding does not run every slot: a check box filled by code emits no clicked, and a field
    // given the text it already has emits no textChanged. syncDependents() therefore has to
    // follow.
    bindWidgets();
    syncDependents();

    QSettings store;
    store.beginGroup(group);
    // The tab is restored before currentChanged is connected, so the handler does not run for it
    // and the record is filled by hand below. That line reads the index back from the widget
    // because QTabWidget ignores an index that is out of range.
    ui->tabs->setCurrentIndex(store.value(QStringLiteral("current_index"), 0).toInt());
    // The style sheet is read from the store at each opening and replaces what the record held.
    // With nothing stored, the default sheet is encoded just to be decoded again, so both cases
    // take the same path.
    s.EPUB_styles = decodeStyles(
        store.value(QStringLiteral("EPUB_styles"), encodeStyles(defaultStyleSheet())).toString());
    store.endGroup();
    s.current_index = ui->tabs->currentIndex();
    connect(ui->tabs, &QTabWidget::currentChanged, this,
            [](int index) { settings().current_index = index; });
}

// Runs after OK and Cancel alike, so the last tab is remembered even when the settings are
// dropped. The full key written here, "Config/current_index", is the one the constructor reads
// inside beginGroup(). Deleting ui frees just the struct of pointers; the widgets are children of
// the dialog and go with its base class, so ui has to be used before the delete.
Config::~Config()
{
    QSettings store;
    store.setValue(group + QStringLiteral("/current_index"), ui->tabs->currentIndex());
    settings().configDialogOpen = false;
    delete ui;
}

// s refers to the same record that the slots write to, so each value is read at the moment its own
// bind call is made and sees what earlier bindings have written. A key and its slot must name the
// same field, or opening the dialog would copy one setting into another.
void Config::bindWidgets()
{
    const Settings& s = settings();
    bindRadio(ui->sel_dirs, s.select_directories, &Config::sel_dirs);
    bindCheckBox(ui->rmouse_sel, s.rmouse_selects, &Config::rmousesel);
    bindCheckBox(ui->insert_sel, s.insert_selects, &Config::insertsel);
    bindCheckBox(ui->cmouse_sel, s.cmouse_selects, &Config::cmousesel);
    bindCheckBox(ui->smouse_sel, s.smouse_selects, &Config::smousesel);
    bindCheckBox(ui->html_rep, s.html_report, &Config::html_rep);
    bindCheckBox(ui->collect_dbg, s.collect_debug, &Config::collectdbg);
    bindCheckBox(ui->conf_dir, s.conf_non_empty_dirs, &Config::conf_dir);
    bindCheckBox(ui->conf_over, s.conf_overwrite, &Config::conf_over);
    bindCheckBox(ui->conf_exit, s.conf_exit, &Config::conf_exit);
    // Connected before the value is set, so a stored number outside the box's range is clamped by
    // the spin box and the clamped value can flow back into the record.
    connect(ui->conf_max, &QSpinBox::valueChanged, this, &Config::conf_max);
    ui->conf_max->setValue(s.conf_max_files);
    bindCheckBox(ui->verify_move, s.verify_move, &Config::verify_move);
    bindCheckBox(ui->log_disapp, s.log_disappears, &Config::log_disapp);
    bindRadio(ui->f9_lrf, s.f9_lrf, &Config::f9_lrf);
    bindText(ui->hide_files, s.hide_files, &Config::hide_files);

    bindButton(ui->reg_fg, &Config::reg_fg_slot);
    bindButton(ui->reg_bg, &Config::reg_bg_slot);
    bindButton(ui->sel_fg, &Config::sel_fg_slot);
    bindButton(ui->sel_bg, &Config::sel_bg_slot);
    bindButton(ui->nf_reg_fg, &Config::nf_reg_fg_slot);
    bindButton(ui->nf_reg_bg, &Config::nf_reg_bg_slot);
    bindButton(ui->nf_sel_fg, &Config::nf_sel_fg_slot);
    bindButton(ui->nf_sel_bg, &Config::nf_sel_bg_slot);
    bindButton(ui->ord_unchanged, &Config::ord_unchanged_sl);
    bindButton(ui->ord_changed, &Config::ord_changed_sl);
    // Pairs each colour button with a copy of its record colour, and the button itself serves as
    // the swatch. A new colour needs an entry here as well as its slot, or its button would stay
    // unpainted until the user picks a colour.
    const std::pair<QPushButton*, Rgb> colours[] = {{ui->reg_fg, s.reg_fg_color},
                                                    {ui->reg_bg, s.reg_bg_color},
                                                    {ui->sel_fg, s.sel_fg_color},
                                                    {ui->sel_bg, s.sel_bg_color},
                                                    {ui->nf_reg_fg, s.nf_reg_fg_color},
                                                    {ui->nf_reg_bg, s.nf_reg_bg_color},
                                                    {ui->nf_sel_fg, s.nf_sel_fg_color},
                                                    {ui->nf_sel_bg, s.nf_sel_bg_color},
                                                    {ui->ord_unchanged, s.ord_unchanged_color},
                                                    {ui->ord_changed, s.ord_changed_color}};
    for (const auto& [button, colour] : colours)
        paint(button, QPalette::Button, toQColor(colour), true);

    bindText(ui->fb2viewer_l, s.fb2_viewer, &Config::fb2_text);
    bindText(ui->lrfviewer_l, s.lrf_viewer, &Config::lrf_text);

    bindText(ui->dir_rules, s.coll_names_replacement, &Config::repl_rules);
    bindCheckBox(ui->dir_case, s.repl_casesensitive, &Config::dir_case);
    bindCheckBox(ui->dir_greedy, s.repl_greedy, &Config::dir_greedy);
    bindText(ui->fb2_patt, s.fb2_pattern, &Config::fb2_patt);
    bindCheckBox(ui->tr_author, s.translit_author, &Config::tr_author);
    bindCheckBox(ui->tr_title, s.translit_title, &Config::tr_title);
    bindCheckBox(ui->tr_clear, s.translit_clear, &Config::tr_clear);

    bindText(ui->root_prs, s.root_prs, &Config::root_prs);
    bindText(ui->root_sd, s.root_sd, &Config::root_sd);
    bindCheckBox(ui->concat, s.concatenate, &Config::concat_sl);
    bindText(ui->concat_s, s.concatenate_separator, &Config::concat_s);
    bindCheckBox(ui->others_s, s.create_others, &Config::others_sl);
    bindText(ui->others_prs, s.others_prsname, &Config::others_prs);
    bindText(ui->others_sd, s.others_sdname, &Config::others_sd);
    bindCheckBox(ui->coll_enum, s.enumerate_collections, &Config::coll_enum);
    bindCheckBox(ui->coll_empty, s.create_empty_collections, &Config::coll_empty);
    bindCheckBox(ui->coll_dummy, s.dummy_books_in_empty_collections, &Config::coll_dummy);

    bindRadio(ui->sorder_a, s.sort_order_asc, &Config::sorder_a);
    bindRadio(ui->s1_a, s.sort1_author, &Config::sort1_a);
    bindRadio(ui->s1_t, s.sort1_title, &Config::sort1_t);
    bindRadio(ui->s1_d, s.sort1_date, &Config::sort1_d);
    bindText(ui->s1_re, s.s1_sort_replacement, &Config::s1_rules);
    bindCheckBox(ui->s1_cs, s.s1_casesensitive, &Config::s1_case);
    bindCheckBox(ui->s1_gr, s.s1_greedy, &Config::s1_greedy);
    bindRadio(ui->s2_a, s.sort2_author, &Config::sort2_a);
    bindRadio(ui->s2_t, s.sort2_title, &Config::sort2_t);
    bindRadio(ui->s2_d, s.sort2_date, &Config::sort2_d);
    bindText(ui->s2_re, s.s2_sort_replacement, &Config::s2_rules);
    bindCheckBox(ui->s2_cs, s.s2_casesensitive, &Config::s2_case);
    bindCheckBox(ui->s2_gr, s.s2_greedy, &Config::s2_greedy);
    bindRadio(ui->s3_a, s.sort3_author, &Config::sort3_a);
    bindRadio(ui->s3_t, s.sort3_title, &Config::sort3_t);
    bindRadio(ui->s3_d, s.sort3_date, &Config::sort3_d);
    bindText(ui->s3_re, s.s3_sort_replacement, &Config::s3_rules);
    bindCheckBox(ui->s3_cs, s.s3_casesensitive, &Config::s3_case);
    bindCheckBox(ui->s3_gr, s.s3_greedy, &Config::s3_greedy);

    bindText(ui->epub_tmp_l, s.epub_tmp_dir, &Config::epub_tmp);

    bindText(ui->fb2lrf_l, s.fb2lrf, &Config::fb2lrf_text);
    bindText(ui->fb2styles_l, s.fb2lrf_styles_file, &Config::fb2styles_text);
    bindText(ui->fb2lrf_tmp_l, s.fb2lrf_tmp_dir, &Config::fb2lrf_tmp);
    bindCheckBox(ui->fb2lrf_utmp, s.fb2lrf_usetmp, &Config::fb2lrf_utmp);
    bindText(ui->fb2lrf_cmd, s.fb2lrf_cmd, &Config::fb2lrf_cmd);

    bindCheckBox(ui->fb2lrf_scmd, s.fb2lrf_show_cmd, &Config::fb2lrf_scmd);
    bindCheckBox(ui->fb2lrf_serr, s.fb2lrf_show_on_error, &Config::fb2lrf_serr);
    bindText(ui->fb2lrf_drv, s.fb2lrf_virt_drive, &Config::fb2lrf_drv);
    // This textChanged carries no text, unlike the one of a line edit, so bindText() cannot serve
    // here and the slot fetches the text from the widget.
    connect(ui->fb2lrf_env, &QPlainTextEdit::textChanged, this, &Config::fb2lrf_env);
    ui->fb2lrf_env->setPlainText(s.fb2lrf_env);
    bindCheckBox(ui->fb2lrf_ovr, s.fb2lrf_override_env, &Config::fb2lrf_ovr);
}

// Listens to clicked, which setChecked() does not emit, so the slot runs for the user's clicks and
// not for the initial value. Slots that also enable other widgets are called once from
// syncDependents() for that reason.
void Config::bindCheckBox(QAbstractButton* box, bool value, void (Config::*slot)(bool))
{
    connect(box, &QAbstractButton::clicked, this, slot);
    box->setChecked(value);
}

// Listens to toggled and not clicked, because a radio also has to report when it loses its mark.
// Choosing sorder_d, which has no slot of its own, unchecks sorder_a, and its toggled(false)
// writes sort_order_asc = false.
void Config::bindRadio(QRadioButton* radio, bool value, void (Config::*slot)(bool))
{
    connect(radio, &QRadioButton::toggled, this, slot);
    radio->setChecked(value);
}

// Connecting first makes the initial text pass through the same check as typed text. QLineEdit
// emits textChanged just for a real change, so an empty value in an empty field does not reach the
// slot.
void Config::bindText(QLineEdit* edit, const QString& value, void (Config::*slot)(const QString&))
{
    connect(edit, &QLineEdit::textChanged, this, slot);
    edit->setText(value);
}

void Config::bindButton(QPushButton* button, void (Config::*slot)())
{
    connect(button, &QPushButton::clicked, this, slot);
}

void Config::syncDependents()
{
    const Settings& s = settings();
    // Setting the checked radio of a pair unchecks the other one.
    (s.select_directories ? ui->sel_dirs : ui->sel_files)->setChecked(true);
    (s.sort_order_asc ? ui->sorder_a : ui->sorder_d)->setChecked(true);
    (s.f9_lrf ? ui->f9_lrf : ui->f9_epub)->setChecked(true);

    // The slots are called directly with the record's own values: writing the flag changes
    // nothing, and the call is made for the enabling of the dependent widgets.
    concat_sl(s.concatenate);
    others_sl(s.create_others);
    coll_empty(s.create_empty_collections);
    tr_clear(s.translit_clear);

    // While the constructor runs, no outside receiver can be connected to this new object yet, so
    // a listener gets the label from a later call of this method or from a later change of the
    // choice.
    Q_EMIT f9LabelChanged(s.f9Label());

    // Copies: a rejected path empties the key it is checked against.
    fb2_text(QString(s.fb2_viewer));
    lrf_text(QString(s.lrf_viewer));
    fb2lrf_text(QString(s.fb2lrf));
    epub_tmp(QString(s.epub_tmp_dir));
    fb2lrf_tmp(QString(s.fb2lrf_tmp_dir));
    fb2lrf_cmd(QString(s.fb2lrf_cmd));
    fb2styles_text(QString(s.fb2lrf_styles_file));
    // No copy is needed here: an invalid text leaves the key untouched and a valid one is assigned
    // to itself. The call also makes report() run at least once at opening, which gives the OK
    // button its first text and colour.
    checkEnvironment(s.fb2lrf_env);
}

// Gathers the changed editors among the dialog's children and asks one question for all of them,
// since several can be open together. Without changes nothing is asked. The caller must stop when
// this returns false.
bool Config::settleStyleEditors(bool accepting)
{
    QList<EditCSS*> edited;
    for (EditCSS* editor : findChildren<EditCSS*>()) {
        if (editor->modified)
            edited.append(editor);
    }
    if (edited.isEmpty())
        return true;
    // No is the default answer, so a hasty Enter keeps the dialog and the edits.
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
    // Any other answer, such as closing the question, counts as staying in the dialog.
    default:
        return false;
    }
}

// The kept style sheets must be in the record before QDialog::accept(), because that call ends the
// dialog and lets the caller go on to store the record. The geometry is saved once it is certain
// that the dialog closes.
void Config::accept()
{
    if (!settleStyleEditors(true))
        return;
    saveWindowGeometry(this, group);
    QDialog::accept();
}

// Escape and the window's close button also arrive here through QDialog, so they ask the same
// question as Cancel. The rules are put back before QDialog::reject(), so that code reacting to
// the end of the dialog already finds the old ones.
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

// Plain fields.

void Config::cmousesel(bool on)
{
    settings().cmouse_selects = on;
}

void Config::coll_dummy(bool on)
{
    settings().dummy_books_in_empty_collections = on;
}

void Config::coll_enum(bool on)
{
    settings().enumerate_collections = on;
}

void Config::collectdbg(bool on)
{
    settings().collect_debug = on;
}

void Config::concat_s(const QString& text)
{
    settings().concatenate_separator = text;
}

void Config::conf_dir(bool on)
{
    settings().conf_non_empty_dirs = on;
}

void Config::conf_exit(bool on)
{
    settings().conf_exit = on;
}

void Config::conf_max(int value)
{
    settings().conf_max_files = value;
}

void Config::conf_over(bool on)
{
    settings().conf_overwrite = on;
}

void Config::verify_move(bool on)
{
    settings().verify_move = on;
}

void Config::fb2_patt(const QString& text)
{
    settings().fb2_pattern = text;
}

void Config::fb2lrf_drv(const QString& text)
{
    settings().fb2lrf_virt_drive = text;
}

void Config::fb2lrf_serr(bool on)
{
    settings().fb2lrf_show_on_error = on;
}

void Config::fb2lrf_ovr(bool on)
{
    settings().fb2lrf_override_env = on;
}

void Config::fb2lrf_scmd(bool on)
{
    settings().fb2lrf_show_cmd = on;
}

void Config::fb2lrf_utmp(bool on)
{
    settings().fb2lrf_usetmp = on;
}

void Config::hide_files(const QString& text)
{
    settings().hide_files = text;
}

void Config::html_rep(bool on)
{
    settings().html_report = on;
}

void Config::insertsel(bool on)
{
    settings().insert_selects = on;
}

void Config::log_disapp(bool on)
{
    settings().log_disappears = on;
}

void Config::rmousesel(bool on)
{
    settings().rmouse_selects = on;
}

void Config::others_prs(const QString& text)
{
    settings().others_prsname = text;
}

void Config::others_sd(const QString& text)
{
    settings().others_sdname = text;
}

void Config::dir_case(bool on)
{
    settings().repl_casesensitive = on;
}

void Config::dir_greedy(bool on)
{
    settings().repl_greedy = on;
}

void Config::root_prs(const QString& text)
{
    settings().root_prs = text;
}

void Config::root_sd(const QString& text)
{
    settings().root_sd = text;
}

void Config::s1_case(bool on)
{
    settings().s1_casesensitive = on;
}

void Config::s1_greedy(bool on)
{
    settings().s1_greedy = on;
}

void Config::s2_case(bool on)
{
    settings().s2_casesensitive = on;
}

void Config::s2_greedy(bool on)
{
    settings().s2_greedy = on;
}

void Config::s3_case(bool on)
{
    settings().s3_casesensitive = on;
}

void Config::s3_greedy(bool on)
{
    settings().s3_greedy = on;
}

// False stands for the partner radio sel_files, which is not bound to a slot.
void Config::sel_dirs(bool on)
{
    settings().select_directories = on;
}

void Config::smousesel(bool on)
{
    settings().smouse_selects = on;
}

void Config::sorder_a(bool on)
{
    settings().sort_order_asc = on;
}

void Config::tr_author(bool on)
{
    settings().translit_author = on;
}

void Config::tr_title(bool on)
{
    settings().translit_title = on;
}

// Fields that other widgets depend on.

void Config::concat_sl(bool on)
{
    settings().concatenate = on;
    ui->concat_l->setEnabled(on);
    ui->concat_s->setEnabled(on);
}

void Config::others_sl(bool on)
{
    settings().create_others = on;
    // The casts give the list one element type; labels and line edits mixed would not let the
    // compiler deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->others_lprs), static_cast<QWidget*>(ui->others_prs),
          static_cast<QWidget*>(ui->others_lsd), static_cast<QWidget*>(ui->others_sd)})
        w->setEnabled(on);
}

// Disabling coll_dummy leaves its check mark and its key as they were, so the choice comes back
// when empty collections are switched on again.
void Config::coll_empty(bool on)
{
    settings().create_empty_collections = on;
    ui->coll_dummy->setEnabled(on);
}

// Works the other way round from the slots above: switching this on disables the two boxes. Their
// keys keep their values, so code that reads translit_author or translit_title should look at
// translit_clear as well.
void Config::tr_clear(bool on)
{
    settings().translit_clear = on;
    ui->tr_author->setEnabled(!on);
    ui->tr_title->setEnabled(!on);
}

// The flag has to be written before the signal, because f9Label() is asked on the same record.
void Config::f9_lrf(bool on)
{
    settings().f9_lrf = on;
    Q_EMIT f9LabelChanged(settings().f9Label());
}

// Colours.

void Config::chooseColour(QPushButton* button, Rgb& key)
{
    // The picker starts from the record's colour. If it is cancelled, both the key and the button
    // stay as they are.
    QColorDialog dialog(toQColor(key), this);
    if (questions().runDialog(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return;
    // key is a reference into the settings record, so the new colour is in force at once. The
    // button is repainted in the same step to stay in line with it.
    key = toRgb(chosen);
    paint(button, QPalette::Button, chosen, true);
}

// The button and the key named here must match the pair in bindWidgets(), or the colour picked
// would show on one button now and on another at the next opening. The same goes for the other
// colour slots.
void Config::nf_reg_bg_slot()
{
    chooseColour(ui->nf_reg_bg, settings().nf_reg_bg_color);
}

void Config::nf_reg_fg_slot()
{
    chooseColour(ui->nf_reg_fg, settings().nf_reg_fg_color);
}

void Config::nf_sel_bg_slot()
{
    chooseColour(ui->nf_sel_bg, settings().nf_sel_bg_color);
}

void Config::nf_sel_fg_slot()
{
    chooseColour(ui->nf_sel_fg, settings().nf_sel_fg_color);
}

void Config::ord_changed_sl()
{
    chooseColour(ui->ord_changed, settings().ord_changed_color);
}

void Config::ord_unchanged_sl()
{
    chooseColour(ui->ord_unchanged, settings().ord_unchanged_color);
}

void Config::reg_bg_slot()
{
    chooseColour(ui->reg_bg, settings().reg_bg_color);
}

void Config::reg_fg_slot()
{
    chooseColour(ui->reg_fg, settings().reg_fg_color);
}

void Config::sel_bg_slot()
{
    chooseColour(ui->sel_bg, settings().sel_bg_color);
}

void Config::sel_fg_slot()
{
    chooseColour(ui->sel_fg, settings().sel_fg_color);
}

// Paths and the converter command line.

void Config::setIndicator(QLabel* indicator, bool valid)
{
    indicator->setText(valid ? tr("OK") : tr("NA"));
    // The colour goes to the Active and Inactive groups, so a disabled indicator keeps its
    // ordinary background.
    paint(indicator, QPalette::Window, valid ? validColour : invalidColour);
}

// The key gets the text or becomes empty, while the field keeps what was typed. As a path is
// typed, a prefix that accepts() refuses leaves the key empty until the keystroke that completes
// the path fills it. A bad path is never passed to report(), so OK stays available and the setting
// ends up empty.
void Config::checkPath(const QString& text, QLabel* indicator, QString& key,
                       bool (*accepts)(const QString&))
{
    const bool valid = accepts(text);
    setIndicator(indicator, valid);
    key = valid ? text : QString();
}

// The command line has a check of its own, since it is not a path, but otherwise follows the same
// rule: a refused command leaves the key empty.
void Config::fb2lrf_cmd(const QString& text)
{
    checkPath(text, ui->fb2lrf_cmd_ok, settings().fb2lrf_cmd, isConverterCommandValid);
}

void Config::lrf_text(const QString& text)
{
    checkPath(text, ui->lrf_ok, settings().lrf_viewer, isExecutableFile);
}

void Config::fb2_text(const QString& text)
{
    checkPath(text, ui->fb2_ok, settings().fb2_viewer, isExecutableFile);
}

void Config::fb2lrf_text(const QString& text)
{
    checkPath(text, ui->fb2lrf_ok, settings().fb2lrf, isExecutableFile);
}

// A styles file is read and not run, so being readable is enough here, unlike for the viewers and
// the converter.
void Config::fb2styles_text(const QString& text)
{
    checkPath(text, ui->fb2styles_ok, settings().fb2lrf_styles_file, isReadableFile);
}

void Config::epub_tmp(const QString& text)
{
    checkPath(text, ui->epub_tmp_ok, settings().epub_tmp_dir, isDirectory);
}

void Config::fb2lrf_tmp(const QString& text)
{
    checkPath(text, ui->fb2lrf_tmp_ok, settings().fb2lrf_tmp_dir, isDirectory);
}

// The field's own check decides what reaches the key.
void Config::browse(QLineEdit* field, const QString& what, bool directory)
{
    const QString caption = tr("Select %1").arg(what);
    // The picker starts at the field's text and not at the key, because the key is empty after a
    // rejected path while the field still shows what the user was working on.
    const QString chosen = directory
                               ? questions().existingDirectory(this, caption, field->text())
                               : questions().openFileName(this, caption, field->text(), QString());
    // An empty result means the user cancelled, and setting it would wipe the field and through
    // its check the key.
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void Config::lrf_browse()
{
    browse(ui->lrfviewer_l, tr("LRF Viewer"), false);
}

void Config::fb2_browse()
{
    browse(ui->fb2viewer_l, tr("FB2 Viewer"), false);
}

void Config::fb2lrf_browse()
{
    browse(ui->fb2lrf_l, tr("FB2LRF convertor"), false);
}

void Config::fb2styles_browse()
{
    browse(ui->fb2styles_l, tr("FB2LRF styles file"), false);
}

void Config::epub_tmp_br()
{
    browse(ui->epub_tmp_l, tr("EPUB temp. directory"), true);
}

void Config::fb2lrf_tmp_br()
{
    browse(ui->fb2lrf_tmp_l, tr("FB2LRF temp. directory"), true);
}

// Rules, the sort set-up and the environment: these hold the OK button back.

void Config::report(Check which, bool valid, const QString& message)
{
    // An entry in the map means the check fails, whatever its message. A rule that is refused
    // without a message still blocks OK.
    if (valid)
        problems.remove(which);
    else
        problems.insert(which, message);
    // The check just made speaks first. If it passed or has no message, the loop takes the first
    // message found in the order of the Check enum. With DirRule and Environment both failing,
    // mending the environment brings the DirRule message back instead of an empty line.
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
    // All groups are painted because an invalid state also disables the button, and a disabled
    // button draws with the Disabled group.
    paint(ui->ok_b, QPalette::Button, valid ? validColour : invalidColour, true);
}

// Key and compiled rule change together and just for a valid text, so the record always holds the
// last good rule while the user is halfway through typing. This differs from checkPath(), which
// empties the key. The case and greedy flags are separate keys and play no part in this check.
void Config::checkRule(Check which, const QString& text, QString& key, CompiledRule& rule)
{
    const RuleCheck result = checkReplacementRule(text);
    if (result.valid()) {
        rule.pattern.setPattern(result.pattern);
        rule.replacement = result.replacement;
        key = text;
    }
    // A message is shown for a bad pattern alone. Other refusals pass an empty one, so OK turns
    // invalid without an error text.
    const QString message =
        result.state == RuleCheck::BadPattern ? redLine(result.error) : QString();
    report(which, result.valid(), message);
}

void Config::repl_rules(const QString& text)
{
    checkRule(DirRule, text, settings().coll_names_replacement, settings().collNamesRule);
}

// Sort level 1 compiles into sortRule[0], level 2 into [1] and level 3 into [2]. The sort check is
// skipped while the rule is refused, because its own message could take the place of the rule's on
// the error line.
void Config::s1_rules(const QString& text)
{
    checkRule(Sort1Rule, text, settings().s1_sort_replacement, settings().sortRule[0]);
    if (!problems.contains(Sort1Rule))
        checkSort();
}

void Config::s2_rules(const QString& text)
{
    checkRule(Sort2Rule, text, settings().s2_sort_replacement, settings().sortRule[1]);
    if (!problems.contains(Sort2Rule))
        checkSort();
}

void Config::s3_rules(const QString& text)
{
    checkRule(Sort3Rule, text, settings().s3_sort_replacement, settings().sortRule[2]);
    if (!problems.contains(Sort3Rule))
        checkSort();
}

// Judges the flags in the record and not the radios, so a slot must write its flag before calling
// this.
void Config::checkSort()
{
    const Settings& s = settings();
    const bool dates[3] = {s.sort1_date, s.sort2_date, s.sort3_date};
    const QList<QList<QWidget*>> ruleWidgets = {{ui->s1_l, ui->s1_re, ui->s1_cs, ui->s1_gr},
                                                {ui->s2_l, ui->s2_re, ui->s2_cs, ui->s2_gr},
                                                {ui->s3_l, ui->s3_re, ui->s3_cs, ui->s3_gr}};
    for (int level = 0; level < 3; ++level) {
        // A level that sorts by date has no use for a text rule. With dates = {false, true, false}
        // the four widgets of level 2 are disabled and those of levels 1 and 3 are enabled.
        for (QWidget* w : ruleWidgets[level])
            w->setEnabled(!dates[level]);
    }
    // The verdict covers the three levels together, so a change at one level can settle or raise a
    // problem caused by another.
    const bool valid = isSortSetupValid(s);
    report(SortSetup, valid,
           valid ? QString() : redLine(tr("auhtor/title/data should appear only once")));
}

// Moving the mark from title to author runs two slots, sort1_t(false) and sort1_a(true). The check
// after the first sees a half-changed level, and the one after the second gives the verdict that
// stays.
void Config::sort1_a(bool on)
{
    settings().sort1_author = on;
    checkSort();
}

void Config::sort1_t(bool on)
{
    settings().sort1_title = on;
    checkSort();
}

void Config::sort1_d(bool on)
{
    settings().sort1_date = on;
    checkSort();
}

void Config::sort2_a(bool on)
{
    settings().sort2_author = on;
    checkSort();
}

void Config::sort2_t(bool on)
{
    settings().sort2_title = on;
    checkSort();
}

void Config::sort2_d(bool on)
{
    settings().sort2_date = on;
    checkSort();
}

void Config::sort3_a(bool on)
{
    settings().sort3_author = on;
    checkSort();
}

void Config::sort3_t(bool on)
{
    settings().sort3_title = on;
    checkSort();
}

void Config::sort3_d(bool on)
{
    settings().sort3_date = on;
    checkSort();
}

// An invalid text leaves the last valid environment in the record and holds OK back, so a
// half-typed line is not stored. The indicator shows the state of this field, while the error line
// may show another check's message.
void Config::checkEnvironment(const QString& text)
{
    const bool valid = isEnvironmentValid(text);
    setIndicator(ui->fb2lrf_env_ok, valid);
    paint(ui->fb2lrf_env_ok, QPalette::Button, valid ? validColour : invalidColour);
    if (valid)
        settings().fb2lrf_env = text;
    report(Environment, valid,
           valid ? QString() : redLine(tr("Invalid environment syntax: should be VAR=VALUE pair")));
}

void Config::fb2lrf_env()
{
    checkEnvironment(ui->fb2lrf_env->toPlainText());
}

// Help and the style-sheet editor.

void Config::dirHelp()
{
    // The literals join into one string that tr() uses as its lookup key, so changing any piece
    // leaves existing translations of the text unmatched. The doubled backslash reaches the user
    // as a single one, as in \1.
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

// A click makes a new editor even if one is already open. Passing the dialog as parent is what
// lets settleStyleEditors() find the editor among the children and ask about its changes before
// the dialog closes.
void Config::epub_editstyles()
{
    auto* editor = new EditCSS(this);
    editor->restoreAndShow();
}
