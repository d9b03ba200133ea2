/*
 * The constructor publishes the form's widgets as members; both ways of closing run the base class
 * first and then store the geometry under the group that restoreStoredGeometry reads.
 */
#include "dialogs/Confirm.h"

#include "dialogs/WindowState.h"
#include "ui_Confirm.h"

namespace
{
const QString group = QStringLiteral("Confirm");
}

Confirm::Confirm(QWidget* parent) : QDialog(parent), ui(new Ui::confirmDialog)
{
    ui->setupUi(this);
    t1 = ui->t1;
    t2 = ui->t2;
    t3 = ui->t3;
    flist = ui->flist;
    buttonBox = ui->buttonBox;
}

Confirm::~Confirm()
{
    delete ui;
}

void Confirm::restoreStoredGeometry()
{
    restoreWindowGeometry(this, group);
}

void Confirm::accept()
{
    QDialog::accept();
    saveWindowGeometry(this, group);
}

void Confirm::reject()
{
    QDialog::reject();
    saveWindowGeometry(this, group);
}
