#pragma once

#include "settings/Settings.h"

#include <QDialog>
#include <QMap>

class QLabel;
class QLineEdit;
class QPushButton;
struct ConfigBinding;
namespace Ui
{
class Config;
}

// The configuration dialog. Every widget writes into the settings record as it changes (the
// widgets and their keys are the rows of configBindings()); the caller stores the record on OK
// and reloads it on Cancel. Paths, rules, the converter command line and its environment are
// checked while the user types.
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

private:
    // What can hold the OK button back; each keeps its own verdict so that a passing check
    // does not hide another field that is still wrong. The rules come first, by their level.
    enum Check { DirRule, Sort1Rule, Sort2Rule, Sort3Rule, SortSetup, Environment };

    // The style-sheet editors die with the dialog: an unsaved edit is asked about first (kept in
    // the record on OK, or dropped). False when the user stays in the dialog.
    bool settleStyleEditors(bool accepting);

    // Connects the widget of the row to its key and fills it from the record.
    void bind(const ConfigBinding& row);
    template <typename T> T* widget(const char* name) const;
    // Enables what only matters while a box is checked (or, for transliteration, cleared).
    void enableDependents();

    void checkPath(const ConfigBinding& row, const QString& text);
    void checkRule(const ConfigBinding& row, const QString& text);
    void checkSort();
    void checkEnvironment(const ConfigBinding& row, const QString& text);
    // Records one check's verdict; the error line shows its message, the OK button all verdicts.
    void report(Check which, bool valid, const QString& message);
    void showOkButton();
    void setIndicator(QLabel* indicator, bool valid);

    void chooseColour(QPushButton* button, Rgb& key);
    void browse(QLineEdit* field, const QString& what, bool directory);
    void explainRules();
    void editStyles();

    Ui::Config* ui;
    QMap<Check, QString> problems;
    // The compiled rules as the dialog found them: Cancel puts them back.
    CompiledRule savedCollNamesRule;
    CompiledRule savedSortRules[3];
};
