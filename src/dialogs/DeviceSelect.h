#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QDialogButtonBox;
class QIcon;

// Lets the user pick one of several attached readers: one button per device.
// After exec(): Accepted and selection = the chosen button's text, or Rejected and empty.
class DeviceSelect : public QDialog
{
    Q_OBJECT
public:
    explicit DeviceSelect(QWidget* parent = nullptr);

    void addDevice(const QIcon& icon, const QString& text);

    QString selection;

private Q_SLOTS:
    void clicked(QAbstractButton* button);

private:
    QDialogButtonBox* devices;
    QDialogButtonBox* cancelBox;
};
