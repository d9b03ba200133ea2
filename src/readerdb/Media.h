#pragma once

#include "bookinfo/BookInfo.h"
#include "readerdb/IdList.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

class Report;

// The reader's database of one volume (media.xml on internal memory, cache.xml on the card),
// loaded into a DOM document. Loading fills the owning panel's book cache and database book
// list, which the panel hands in by reference.
class Media : public QObject
{
    Q_OBJECT
public:
    // Stages of a collection update whose document is kept for the debug archive.
    static constexpr int kStageCount = 7;

    // A real database is a few MiB even with tens of thousands of books; anything far beyond
    // that is refused before it is read, since the DOM needs many times the file size.
    static constexpr qint64 kMaxDatabaseBytes = 64 * 1024 * 1024;
    // The device nests five levels deep. Building a DOM costs time proportional to the depth
    // for every element, so deep nesting is refused before it is built.
    static constexpr int kMaxElementDepth = 256;

    Media(BookCache& bookCache, QList<BookInfo>& dbBooks, QObject* parent = nullptr);
    ~Media() override;

    // Load a database file: root is the device root, booksDir the absolute books directory,
    // dbFile the database file's full path. On failure false, with the message in error;
    // loaded is clear, the book cache holds what was stored before the failure, and the
    // document with its handles and counters stays as it was.
    bool readMediaXml(const QString& root, const QString& booksDir, const QString& dbFile,
                      QString& error);
    bool readCacheXml(const QString& root, const QString& booksDir, const QString& dbFile,
                      QString& error);

    // The same loads from content already read; dbFile only names the file in messages and
    // becomes dbPath. The file loaders read the file and call these.
    bool readMediaXmlData(const QByteArray& data, const QString& root, const QString& booksDir,
                          const QString& dbFile, QString& error);
    bool readCacheXmlData(const QByteArray& data, const QString& root, const QString& booksDir,
                          const QString& dbFile, QString& error);

    // The id for a new book or playlist element.
    qint32 allocateId();

    // An absolute path made relative to root (unchanged when it does not start with root).
    QString devicePath(const QString& path) const;

    // Id of the first book element, in document order, whose "path" is exactly path;
    // (0, false) when there is none.
    std::pair<qint32, bool> findTextId(const QString& path);

    // Book element name of the loaded kind: "text" in cacheMode, "xs1:text" otherwise.
    QString bookTag() const;

    // Forget the path index behind findTextId. Changes to book elements made through the DOM
    // are noticed on lookup (a removed or re-pathed element, a miss); call this after any other
    // rearrangement of book elements, such as inserting a second element for a known path.
    void invalidateTextIndex();
    // Tell the index about a book element just added to the document (keeps lookups of new
    // books from rebuilding the index).
    void noteTextAdded(const QDomElement& text);

    QDomDocument doc;
    QDomElement records;
    QDomElement firstText;
    BookCache& bookCache;
    QList<BookInfo>& dbBooks;
    QString dbPath;
    QString root;
    QString booksDir;
    bool loaded = false;
    // Where the collection update writes its lines; set for the run by its caller.
    Report* logWindow = nullptr;
    qint32 nextId = 0;
    QList<qint32> freeIds;
    IdList usedIds;
    bool cacheMode = false;
    QString editedText;
    bool edited = false;
    QStringList listing;
    QMap<QString, QList<qint32>> collections;
    QMap<qint32, QString> idPaths;
    std::array<QString, kStageCount> stageDumps;

private:
    bool load(bool cache, const QByteArray& data, const QString& rootDir, const QString& books,
              const QString& dbFile, QString& error);
    bool loadFile(bool cache, const QString& rootDir, const QString& books, const QString& dbFile,
                  QString& error);
    bool parse(bool cache, const QByteArray& data, const QString& dbFile, QDomDocument& parsed,
               QString& error);
    void buildTextIndex();

    // First book element per path, built on the first lookup after a load or invalidation.
    QHash<QString, QDomElement> textIndex;
    bool textIndexValid = false;
};
