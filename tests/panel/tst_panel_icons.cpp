#include "panel/PanelIcons.h"
#include "support/TestMain.h"

#include <QFileIconProvider>
#include <QPainter>

// The panel's icons, read one image at a time when drawn, draw what the icons they stand for
// draw: in each size, mode and state, and painted into a rectangle of any size.
class TestPanelIcons : public QObject
{
    Q_OBJECT

    static QImage painted(const QIcon& icon, int side, QIcon::Mode mode, QIcon::State state)
    {
        QImage image(side + 6, side + 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.paint(&painter, QRect(3, 1, side, side), Qt::AlignCenter, mode, state);
        return image;
    }

private Q_SLOTS:
    void sameImages_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        // Sizes on, between and beyond the images' own (16, 32, 128), in an order that leaves
        // some read and some not when each is asked.
        for (const char* which : {"folder", "file", "image"})
            for (int side : {20, 200, 16, 48, 128, 32})
                for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected})
                    for (QIcon::State state : {QIcon::Off, QIcon::On})
                        QTest::addRow("%s %d mode %d state %d", which, side, int(mode), int(state))
                            << QString::fromLatin1(which) << side << int(mode) << int(state);
    }

    // The icons are shared: each row finds the images the rows before it have read.
    void sameImages()
    {
        QFETCH(QString, which);
        QFETCH(int, side);
        QFETCH(int, state);
        QFETCH(int, mode);
        const QString file =
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-32.png");
        const QIcon expected = which == QLatin1String("folder")
                                   ? QFileIconProvider().icon(QAbstractFileIconProvider::Folder)
                               : which == QLatin1String("file")
                                   ? QFileIconProvider().icon(QAbstractFileIconProvider::File)
                                   : QIcon(file);
        const QIcon& ours = which == QLatin1String("folder") ? folderIcon()
                            : which == QLatin1String("file") ? fileIcon()
                                                             : imageIcon(file);
        const auto m = QIcon::Mode(mode);
        const auto s = QIcon::State(state);
        QCOMPARE(painted(ours, side, m, s), painted(expected, side, m, s));
        const QSize size(side, side);
        QCOMPARE(ours.actualSize(size, m, s), expected.actualSize(size, m, s));
        QCOMPARE(ours.pixmap(size, m, s).toImage(), expected.pixmap(size, m, s).toImage());
        QCOMPARE(ours.pixmap(size, 2.0, m, s).toImage(),
                 expected.pixmap(size, 2.0, m, s).toImage());
    }

    void sameSizes()
    {
        for (QIcon::State s : {QIcon::Off, QIcon::On}) {
            QCOMPARE(folderIcon().availableSizes(QIcon::Normal, s),
                     QFileIconProvider()
                         .icon(QAbstractFileIconProvider::Folder)
                         .availableSizes(QIcon::Normal, s));
            QCOMPARE(fileIcon().availableSizes(QIcon::Normal, s),
                     QFileIconProvider()
                         .icon(QAbstractFileIconProvider::File)
                         .availableSizes(QIcon::Normal, s));
        }
    }
};

QUIREBAY_TEST_MAIN(TestPanelIcons)
#include "tst_panel_icons.moc"
