#pragma once

#include "settings/Settings.h"

#include <QDialog>
#include <QMap>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace Ui
{
class Config;
}

// The configuration dialog. Every widget writes into the settings record as it changes; the
// caller stores the record on OK and reloads it on Cancel. Paths, rules, the converter command
// line and its environment are checked while the user types.
class Config : public QDialog
{
    Q_OBJECT
public:
    explicit Config(QWidget* parent = nullptr);
    ~Config() override;

    // Brings the dependent widgets, the F9 label and the indicators in line with the record.
    void syncDependents();

public Q_SLOTS:
    void accept() override;
    void reject() override;

Q_SIGNALS:
    // The F9 choice changed; the main window shows the new label.
    void f9LabelChanged(const QString& label);

private Q_SLOTS:
    void cmousesel(bool on);
    void coll_dummy(bool on);
    void coll_enum(bool on);
    void collectdbg(bool on);
    void concat_s(const QString& text);
    void conf_dir(bool on);
    void conf_exit(bool on);
    void conf_max(int value);
    void conf_over(bool on);
    void verify_move(bool on);
    void fb2_patt(const QString& text);
    void fb2lrf_drv(const QString& text);
    void fb2lrf_serr(bool on);
    void fb2lrf_ovr(bool on);
    void fb2lrf_scmd(bool on);
    void fb2lrf_utmp(bool on);
    void hide_files(const QString& text);
    void html_rep(bool on);
    void insertsel(bool on);
    void log_disapp(bool on);
    void rmousesel(bool on);
    void nf_reg_bg_slot();
    void nf_reg_fg_slot();
    void nf_sel_bg_slot();
    void nf_sel_fg_slot();
    void ord_changed_sl();
    void ord_unchanged_sl();
    void others_prs(const QString& text);
    void others_sd(const QString& text);
    void reg_bg_slot();
    void reg_fg_slot();
    void dir_case(bool on);
    void dir_greedy(bool on);
    void root_prs(const QString& text);
    void root_sd(const QString& text);
    void s1_case(bool on);
    void s1_greedy(bool on);
    void s2_case(bool on);
    void s2_greedy(bool on);
    void s3_case(bool on);
    void s3_greedy(bool on);
    void sel_dirs(bool on);
    void sel_bg_slot();
    void sel_fg_slot();
    void smousesel(bool on);
    void sorder_a(bool on);
    void tr_author(bool on);
    void tr_title(bool on);
    void repl_rules(const QString& text);
    void s1_rules(const QString& text);
    void s2_rules(const QString& text);
    void s3_rules(const QString& text);
    void fb2lrf_cmd(const QString& text);
    void lrf_text(const QString& text);
    void fb2_text(const QString& text);
    void fb2lrf_text(const QString& text);
    void fb2styles_text(const QString& text);
    void epub_tmp(const QString& text);
    void fb2lrf_tmp(const QString& text);
    void lrf_browse();
    void fb2_browse();
    void fb2lrf_browse();
    void fb2styles_browse();
    void epub_tmp_br();
    void fb2lrf_tmp_br();
    void dirHelp();
    void sort1_a(bool on);
    void sort1_t(bool on);
    void sort1_d(bool on);
    void sort2_a(bool on);
    void sort2_t(bool on);
    void sort2_d(bool on);
    void sort3_a(bool on);
    void sort3_t(bool on);
    void sort3_d(bool on);
    void concat_sl(bool on);
    void others_sl(bool on);
    void coll_empty(bool on);
    void tr_clear(bool on);
    void f9_lrf(bool on);
    void epub_editstyles();
    void fb2lrf_env();

private:
    // What can hold the OK button back; each keeps its own verdict so that a passing check
    // does not hide another field that is still wrong.
    enum Check { DirRule, Sort1Rule, Sort2Rule, Sort3Rule, SortSetup, Environment };

    // The style-sheet editors die with the dialog: an unsaved edit is asked about first (kept in
    // the record on OK, or dropped). False when the user stays in the dialog.
    bool settleStyleEditors(bool accepting);

    void bindWidgets();
    void bindCheckBox(QAbstractButton* box, bool value, void (Config::*slot)(bool));
    void bindRadio(QRadioButton* radio, bool value, void (Config::*slot)(bool));
    void bindText(QLineEdit* edit, const QString& value, void (Config::*slot)(const QString&));
    void bindButton(QPushButton* button, void (Config::*slot)());

    void checkPath(const QString& text, QLabel* indicator, QString& key,
                   bool (*accepts)(const QString&));
    void checkRule(Check which, const QString& text, QString& key, CompiledRule& rule);
    void checkSort();
    void checkEnvironment(const QString& text);
    // Records one check's verdict; the error line shows its message, the OK button all verdicts.
    void report(Check which, bool valid, const QString& message);
    void showOkButton();
    void setIndicator(QLabel* indicator, bool valid);

    void chooseColour(QPushButton* button, Rgb& key);
    void browse(QLineEdit* field, const QString& what, bool directory);

    Ui::Config* ui;
    QMap<Check, QString> problems;
    // The compiled rules as the dialog found them: Cancel puts them back.
    CompiledRule savedCollNamesRule;
    CompiledRule savedSortRules[3];
};
