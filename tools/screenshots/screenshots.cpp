// Shows the main window on the sample reader and the configuration dialog, and saves each as a
// PNG into the directory given: screenshots DIR. Settings and the sample reader live in a fresh
// temporary home, so the pictures show the defaults and the user's own files stay untouched.

#include "app/quirebay.h"
#include "common/Questions.h"
#include "dialogs/Config.h"
#include "dialogs/WindowState.h"
#include "panel/FPanel.h"
#include "platform/Volumes.h"
#include "readerdb/Demo.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

#include <cstdio>

namespace
{
// Answers every box with its default, as a user pressing Enter would.
class Unattended : public Questions
{
public:
    Button ask(const Message& m) override { return m.defaultButton ? m.defaultButton : Ok; }
    void aboutQt(QWidget*) override {}
    std::optional<QString> getText(QWidget*, const QString&, const QString&,
                                   const QString&) override
    {
        return std::nullopt;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString existingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    int runDialog(QDialog&) override { return 0; }
};

bool save(QWidget* w, const QString& file)
{
    QApplication::processEvents();
    if (!w->grab().save(file)) {
        QTextStream(stderr) << "cannot write " << file << "\n";
        return false;
    }
    QTextStream(stdout) << file << "\n";
    return true;
}

// Makes row the panel's current entry, as a click would.
void pick(FPanel* panel, const QString& name)
{
    const auto items = panel->findItems(name, Qt::MatchExactly);
    if (!items.isEmpty())
        panel->setCurrentItem(items.first());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    // A fixed place: its path shows in the pictures.
    QDir home(QDir::tempPath() + QStringLiteral("/quirebay-screenshots"));
    home.removeRecursively();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QCoreApplication::setOrganizationName(QStringLiteral("Keltravo"));
    QCoreApplication::setApplicationName(QStringLiteral("quirebay"));
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // The internal memory only: with one reader volume nothing asks which one to open.
    const QStringList volumes = prepareDemoVolumes(home.filePath(QStringLiteral("demo")));
    const QString reader = volumes.value(0);
    const QString sdBooks =
        volumes.value(1) + QStringLiteral("/Sony Reader/database/media/books/Travel");
    addExtraVolume(reader);
    QSettings store;
    store.setValue(QStringLiteral("MainWindow/LocalDir"), sdBooks);
    store.setValue(QStringLiteral("MainWindow/size"), QSize(1000, 640));

    Unattended answers;
    installQuestions(&answers);
    initQuirebayResources();

    quirebay window;
    window.restoreAndShow();
    window.lFPanel->cd(reader + QStringLiteral("/database/media/books/Russian"));
    // The panel with the focus is the active one, in its colours, with the function keys.
    window.activateWindow();
    for (int i = 0; i < 50 && !window.isActiveWindow(); ++i)
        QTest::qWait(20);
    // The card's books filtered as typed, in the right panel.
    window.rFPanel->cd(volumes.value(1) + QStringLiteral("/Sony Reader/database/media/books"));
    window.rFPanel->setFocus();
    QTest::keyClick(window.rFPanel, Qt::Key_Slash);
    QTest::keyClicks(window.rFPanel, QStringLiteral("let"));
    QTest::keyClick(window.rFPanel, Qt::Key_Return);
    // The book under the cursor on the left shows its cover beside author and title.
    window.lFPanel->setFocus();
    pick(window.lFPanel, QStringLiteral("zorin_winter_train.fb2"));
    bool ok = save(&window, out.filePath(QStringLiteral("main-window.png")));

    Config dialog(&window);
    dialog.findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(8); // FB2LRF 1
    dialog.show();
    ok = save(&dialog, out.filePath(QStringLiteral("configuration.png"))) && ok;
    dialog.reject();
    home.removeRecursively();
    return ok ? 0 : 1;
}
