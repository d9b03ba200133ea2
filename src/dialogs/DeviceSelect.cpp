/*
 * Builds a dialog with two button boxes: a vertical one that addDevice fills, and one with Cancel
 * alone. A click in the first runs clicked, which records the answer before it accepts; Cancel
 * goes straight to reject and leaves selection as it was.
 */
#include "dialogs/DeviceSelect.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace
{
// Some desktop styles add accelerator ampersands to button texts; the answer is the text given.
const char* const deviceTextProperty = "deviceText";
} // namespace

DeviceSelect::DeviceSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select device"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("There are a few devices which are<br>suitable for "
                                            "collection management.<br><b><center>Please select "
                                            "one of them.</center></b><br>"),
                             this);
    label->setTextFormat(Qt::RichText);
    grid->addWidget(label, 0, 0);
    devices = new QDialogButtonBox(Qt::Vertical, this);
    grid->addWidget(devices, 1, 0, Qt::AlignHCenter);
    cancelBox = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, this);
    grid->addWidget(cancelBox, 2, 0);

    connect(devices, &QDialogButtonBox::clicked, this, &DeviceSelect::clicked);
    connect(cancelBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void DeviceSelect::addDevice(const QIcon& icon, const QString& text)
{
    auto* button = new QPushButton(icon, text);
    button->setProperty(deviceTextProperty, text);
    // With ActionRole the box reports the click but emits neither accepted nor rejected, so
    // closing is left to the slot.
    devices->addButton(button, QDialogButtonBox::ActionRole);
}

void DeviceSelect::clicked(QAbstractButton* button)
{
    const QVariant given = button->property(deviceTextProperty);
    // A button without the property yields an invalid QVariant; only then does its label serve as
    // the answer.
    selection = given.isValid() ? given.toString() : button->text();
    accept();
}
