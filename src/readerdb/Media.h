#pragma once

#include "bookinfo/BookCache.h"
#include "readerdb/IdList.h"
#include "readerdb/TextIndex.h"
#include "readerdb/UpdatePlan.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Questions;
class Report;
class Settings;

// The reader's database of one volume (media.xml on internal memory, cache.xml on the card),
// loaded into a DOM document. Loading fills the owning panel's book cache and database book
// list, which the panel hands in by reference; the panel deletes its Media before them.
class Media : public QObject
{
    Q_OBJECT
public:
    // Stages of a collection update whose document is kept for the debug archive.
    static constexpr int kStageCount = 7;

    // A real database is a few MiB even with tens of thousands of books; anything far beyond
    // that is refused before it is read.
    static constexpr qint64 kMaxDatabaseBytes = 64 * 1024 * 1024;
    // The device nests five levels deep; deeper documents are not ours.
    static constexpr int kMaxElementDepth = 256;
    // Each element costs the DOM about 64 bytes besides its text: 40,000 books take about 200,000
    // elements, and this bound keeps a hostile file from building hundreds of MiB of them.
    static constexpr qsizetype kMaxElements = 2'000'000;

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

    // The id for a new book or playlist element: positive, and never one an element carries or
    // one handed out before.
    qint32 allocateId();

    // An absolute path made relative to root (unchanged when it is not root or below it).
    QString devicePath(const QString& path) const;
    // The book cache's key of a device-relative path: root + "/" + path. The loader and the
    // scan both key through here, so a known book is found again.
    QString cacheKey(const QString& relativePath) const;

    // Id of the first book element, in document order, whose "path" is exactly path;
    // (0, false) when there is none.
    std::pair<qint32, bool> findTextId(const QString& path);

    // Element names of the loaded kind: "text" in cacheMode, "xs1:text" otherwise, and so on.
    QString bookTag() const;
    const char* tag(const char* mediaName) const;

    // Removes element (and what it holds) from the document, keeping the path index right.
    void removeElement(pugi::xml_node element);
    // Forget the path index behind findTextId; needed only after changing book elements
    // directly rather than through this class.
    void invalidateTextIndex();
    // Tell the index about a book element just added to the document.
    void noteTextAdded(pugi::xml_node text);

    // The document as the device stores it: indented by 4, in the encoding its declaration
    // names (UTF-8 when it names none).
    QByteArray serialized() const;
    // The document as UTF-8 text, for the preview and the stage dumps.
    QString serializedText() const;

    // The collection update over the loaded document, reporting into report: the plan of an
    // UpdateRun, then applyPlan. False when not loaded, cancelled (the document is as it was),
    // or no book is left. Nothing is written to the device.
    bool updateCollections(Report& report, const Settings& settings);
    // Makes the plan's changes to the document it was made on, taking the stage dumps. False
    // when no book is left.
    bool applyPlan(const UpdatePlan& plan, Report& report, const Settings& settings);

    // Writes the document (or the preview's edited text, when it was taken from the document's
    // present state) back to dbPath, keeping the previous file as dbPath + ".bak". The backup
    // and the database are each replaced whole or not at all. Nothing outside root is written (a
    // link is replaced, never written through), nor a document the loader would refuse. On
    // failure false, with the message's title and text (HTML) in title and error, and nothing
    // changed on the device.
    bool writeBack(QString& title, QString& error);
    // Whether text would load as this database's kind; the reason in why when not.
    bool acceptsPreview(const QString& text, QString& why) const;
    // writeBack with its messages as message boxes; true on success.
    bool saveXml(Questions& questions);
    // Reloads the database from dbPath, dropping every change; the failure is shown.
    bool cancelXml(Questions& questions);
    // The debug archive of the last update; parentName and the other facts of "general" come
    // from the panel.
    struct DebugFacts {
        QString modeName;
        QString panelName;
        QString rootPath;
        QString currentPath;
        QString logText;
    };
    void collectDebug(Questions& questions, const Settings& settings, const DebugFacts& facts);

    // The text doc was parsed from in place: its names and values point into it, so it goes
    // after the document.
    QByteArray docText;
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node records;
    pugi::xml_node firstText;
    BookCache& bookCache;
    QList<BookInfo>& dbBooks;
    QString dbPath;
    QString root;
    QString booksDir;
    bool loaded = false;
    // Whether a load keeps the document. The panel's does not: browsing needs only the book
    // cache, and the document of a large reader costs twice the file in memory. The collection
    // update reads the file again when the document is not there.
    bool keepDocument = true;
    // Whether a load fills the book cache and the list with the database's records. The
    // update of the command line needs only the document.
    bool keepRecords = true;
    // The book elements the last load found.
    qsizetype loadedBooks = 0;
    // The counter of new ids, never above the top of the range; counterSpent once it handed out
    // the top itself.
    qint32 nextId = 0;
    bool counterSpent = false;
    QList<qint32> freeIds;
    IdList usedIds;
    bool cacheMode = false;
    QString editedText;
    bool edited = false;
    // The generation the preview text was taken from; any other one makes the text stale.
    quint64 editedGeneration = 0;
    QStringList listing;
    // What the last update since the load planned, and the collections it made, by title, with
    // their items.
    std::optional<UpdatePlan> plan;
    QMap<QString, QList<qint32>> collections;
    std::array<QString, kStageCount> stageDumps;
    // Changes with every load and update: a preview made from an earlier state is not written.
    quint64 generation = 0;

private:
    struct Parsed;
    // The text of a load as it was read, for the line and column of a failure: the parse
    // changes its own copy in place.
    using OriginalText = std::function<QByteArray()>;
    bool load(bool cache, QByteArray data, const OriginalText& original, const QString& rootDir,
              const QString& books, const QString& dbFile, QString& error);
    bool loadFile(bool cache, const QString& rootDir, const QString& books, const QString& dbFile,
                  QString& error);
    static bool parse(bool cache, QByteArray data, const OriginalText& original,
                      const QString& dbFile, Parsed& parsed, QString& error);
    // Loads dbPath again as the last load did, keeping the document this time.
    bool readDocumentAgain(QString& error);
    void buildTextIndex();
    void freeId(qint32 id);
    // A book whose id is no positive number, or one an earlier book carries, gets a new one.
    void giveBooksIdsOfTheirOwn(Report& report);
    // The stages of applyPlan.
    void removeCollections(const UpdatePlan& plan);
    void addBooks(const UpdatePlan& plan);
    void removeGone(const UpdatePlan& plan, Report& report);
    bool idTaken(qint32 id) const;

    // The document element (xdbLite or cache).
    pugi::xml_node top;
    // First book element per path, built on the first lookup after a load or invalidation.
    TextIndex textIndex;
    bool textIndexValid = false;
    // Ids of the elements that own one (not the items, which refer to books), with how many
    // elements carry each: an id is free again only when the last of them goes.
    QHash<qint32, int> idOwners;
    // Where the look for the lowest free id, once the counter is spent, goes on: the ids below
    // were taken when it passed them.
    qint32 lowestUnchecked = 1;
    // The books directory as the last load was given it.
    QString booksDirGiven;
};
