// One empty main window of the size the application opens at first, shown; nothing else. It ends
// at its first frame the way the application does (app/FirstFrameExit.h).

#include "app/FirstFrameExit.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrameExit::installIfAsked();
    QMainWindow window;
    window.resize(window.screen()->availableSize() * 0.8);
    window.show();
    return app.exec();
}
