#pragma once

#include <QLineEdit>

// The collection-name edit of a panel: Ctrl+S saves instead of reaching the line edit.
class NameEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NameEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    void saveName();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
