#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QTextEdit;
namespace Ui
{
class confirmDialog;
}

// Shows what a copy, move or delete is about to do; the caller fills t1, t2, t3 and flist,
// restores the geometry (restoreStoredGeometry) and runs it. OK and Cancel store the geometry.
class Confirm : public QDialog
{
    Q_OBJECT
public:
    explicit Confirm(QWidget* parent = nullptr);
    ~Confirm() override;

    QLabel* t1 = nullptr;
    QLabel* t2 = nullptr;
    QLabel* t3 = nullptr;
    QTextEdit* flist = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Size and position from the store group "Confirm".
    void restoreStoredGeometry();

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    Ui::confirmDialog* ui;
};
