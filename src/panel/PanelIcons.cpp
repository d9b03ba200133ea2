#include "panel/PanelIcons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace
{
struct Image {
    QString file;
    QSize size; // invalid: the file's own, read with the first use
    QIcon::State state = QIcon::Off;
    bool added = false;
};

// Holds the image files of an icon and hands each to a pixmap icon the first time a size is
// asked that it serves. That icon picks among what it holds the smallest image at least as large
// as asked, else the largest; the same pick among all the files is always among what it holds,
// so it draws what an icon with every file would.
class ImagesOnDemand : public QIconEngine
{
public:
    explicit ImagesOnDemand(QList<Image> images) : images(std::move(images)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        take(rect.size() * ratio, state);
        loaded.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        take(size, state);
        return loaded.actualSize(size, mode, state);
    }
    // Also serves QIcon's scaled requests, whose size is in device pixels already.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        take(size, state);
        return loaded.pixmap(size, 1.0, mode, state);
    }
    // Asked seldom (for a window's icon on some systems): every image is read.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QIcon all;
        for (const Image& image : std::as_const(images))
            all.addFile(image.file, image.size, QIcon::Normal, image.state);
        return all.availableSizes(mode, state);
    }
    bool isNull() override { return images.isEmpty(); }
    QString key() const override { return QStringLiteral("ImagesOnDemand"); }
    QIconEngine* clone() const override { return new ImagesOnDemand(*this); }

private:
    void add(Image& image)
    {
        if (!image.added) {
            // Told by its content: a reader that goes by the name asks every image plugin
            // first, which loads them all.
            QImageReader reader(image.file);
            reader.setDecideFormatFromContent(true);
            QImage read;
            while (reader.read(&read)) {
                if (image.size.isValid() && read.size() != image.size)
                    continue;
                loaded.addPixmap(QPixmap::fromImage(read), QIcon::Normal, image.state);
                if (image.size.isValid())
                    break;
            }
        }
        image.added = true;
    }

    // Adds what the full set would draw at `size` in `state`; a state without images of its own
    // is drawn from the other one.
    void take(const QSize& size, QIcon::State state)
    {
        const auto has = [this](QIcon::State s) {
            return std::any_of(images.cbegin(), images.cend(),
                               [s](const Image& i) { return i.state == s; });
        };
        if (!has(state))
            state = state == QIcon::On ? QIcon::Off : QIcon::On;
        const qint64 wanted = qint64(size.width()) * size.height();
        Image* pick = nullptr;
        qint64 pickArea = 0;
        for (Image& image : images) {
            if (image.state != state)
                continue;
            if (!image.size.isValid()) {
                add(image);
                continue;
            }
            const qint64 area = qint64(image.size.width()) * image.size.height();
            const bool better = !pick || (area >= wanted ? pickArea < wanted || area < pickArea
                                                         : pickArea < wanted && area > pickArea);
            if (better) {
                pick = &image;
                pickArea = area;
            }
        }
        if (pick)
            add(*pick);
    }

    QList<Image> images;
    QIcon loaded;
};

QIcon onDemand(QList<Image> images)
{
    return QIcon(new ImagesOnDemand(std::move(images)));
}

// Fusion without an icon theme draws folders and files from images built into Qt, in three
// sizes and, for a folder, closed (Off) and open (On). With a theme, or another style, the
// style's own icon is taken: a theme's icons are read when drawn already.
bool builtInImages()
{
    const bool themed = QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty();
    return !themed && QApplication::style() &&
           QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

QIcon builtIn(const char* closed, const char* open)
{
    QList<Image> images;
    for (int size : {16, 32, 128}) {
        const auto file = [size](const char* stem) {
            return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                .arg(QLatin1String(stem))
                .arg(size);
        };
        images.append({file(closed), QSize(size, size), QIcon::Off});
        if (open)
            images.append({file(open), QSize(size, size), QIcon::On});
    }
    return onDemand(images);
}
} // namespace

const QIcon& folderIcon()
{
    static const QIcon icon = builtInImages()
                                  ? builtIn("dirclosed", "diropen")
                                  : QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    return icon;
}

const QIcon& fileIcon()
{
    static const QIcon icon = builtInImages()
                                  ? builtIn("file", nullptr)
                                  : QFileIconProvider().icon(QAbstractFileIconProvider::File);
    return icon;
}

QIcon imageIcon(const QString& path)
{
    static QHash<QString, QIcon> made;
    auto it = made.find(path);
    if (it == made.end())
        it = made.insert(path, onDemand({{path, QSize(), QIcon::Off}}));
    return *it;
}
