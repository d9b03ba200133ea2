#pragma once

// Builders for the reader's database files and for whole reader volumes on disk.
//
// The files have the device's shape: media.xml has the "xdbLite" root with the "xs1" prefix
// declared on it and its books inside <library><records>; cache.xml has the "cache" root with
// a default namespace and unprefixed element names. Attributes come out in alphabetical order,
// one element per line (tests count lines for error messages).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace ReaderFixtures
{

// One book element. An unset optional leaves its attribute out.
struct Book {
    std::optional<QString> path;
    std::optional<QString> author;
    std::optional<QString> title;
    std::optional<qint32> id;
    std::optional<qint32> page;
    QString date;        // written when not empty
    QString mime;        // written when not empty
    qint64 size = -1;    // written when not negative
    QString titleSorter; // written when not empty
    // One bookmark element per entry, in order; nullopt gives a bookmark without "pages".
    QList<std::optional<qint32>> bookmarks;
};

// A convenient complete book: author, title, id, path, a plausible date/mime/size.
Book book(const QString& path, qint32 id, const QString& author = QStringLiteral("Author"),
          const QString& title = QStringLiteral("Title"));

// A playlist (collection) element with its item elements.
struct Playlist {
    QString title;
    qint32 id = 0;
    QList<qint32> items;
};

// An image or audio element.
struct MediaFile {
    QString path;
    qint32 id = 0;
};

struct Database {
    std::optional<qint32> nextId; // "nextID" on the root; unset leaves it out
    QList<Book> books;
    QList<Playlist> playlists;
    QList<MediaFile> images;
    QList<MediaFile> audio;
    // Top-level comment written before the root element (empty: none).
    QString comment;
};

// Namespace URIs of the declarations; the loaders never look at them.
inline constexpr const char* kXs1Namespace = "http://www.example.com/reader/FskCache/1";
inline constexpr const char* kXdbNamespace = "http://www.example.com/reader/xdbLite/1";
inline constexpr const char* kCacheNamespace = "http://www.example.com/reader/xdbLite/cache/1";

// media.xml / cache.xml content (UTF-8 with an XML declaration).
QByteArray mediaXml(const Database& db);
QByteArray cacheXml(const Database& db);

// A deterministic database of `books` books (authors and titles partly Cyrillic, some with
// bookmarks) and `playlists` playlists of up to 20 items each. Book ids run from 1, playlist
// ids follow them, "nextID" is one past the last id. Book paths are
// <booksDir>/<author dir>/<n>.<ext>.
Database generatedDatabase(int books, int playlists,
                           const QString& booksDir = QStringLiteral("database/media/books"));

// The two kinds of reader volume.
enum class Volume {
    Internal, // internal memory: database/cache/media.xml
    Card      // SD card: Sony Reader/database/cache.xml
};

// Database file and books directory of a volume kind, relative to the volume root.
QString databaseRelativePath(Volume kind);
QString booksRelativePath(Volume kind);

// Writes data to path, creating missing directories. False on any failure.
bool writeFile(const QString& path, const QByteArray& data);

// Makes a reader volume under root: the database file of its kind (media.xml or cache.xml built
// from db), the books directory, and every file of `files` (path relative to root -> content).
// Returns the database file's full path, or an empty text on failure.
QString makeVolume(const QString& root, Volume kind, const Database& db,
                   const QMap<QString, QByteArray>& files = {});

} // namespace ReaderFixtures
