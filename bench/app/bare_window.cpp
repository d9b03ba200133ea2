// One main window of the size the application opens at first, shown; nothing else. With --text
// it shows one line of text, which is the least that loads the fonts. It ends at its first frame
// the way the application does (app/FirstFrameExit.h).

#include "app/FirstFrameExit.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrameExit::installIfAsked();
    QMainWindow window;
    if (QCoreApplication::arguments().contains(QStringLiteral("--text")))
        window.setCentralWidget(new QLabel(QStringLiteral("Quirebay"), &window));
    window.resize(window.screen()->availableSize() * 0.8);
    window.show();
    return app.exec();
}
