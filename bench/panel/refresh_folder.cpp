#include "PrivateSession.h"
#include "panel/FPanel.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

// One panel showing the folder given, in a process of its own: the whole refresh, timed from
// outside against "ls -f" on the same folder. An empty folder gives the cost of the process.
int main(int argc, char** argv)
{
    const PrivateSession session;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: refresh_folder FOLDER\n");
        return 2;
    }
    FPanel panel;
    if (!panel.cd(QFile::decodeName(argv[1]))) {
        std::fprintf(stderr, "refresh_folder: cannot show %s\n", argv[1]);
        return 1;
    }
    std::printf("%d entries\n", panel.count());
    return 0;
}
