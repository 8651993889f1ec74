#pragma once

// The file is named after the class clsDefintionFileLoader, spelling included:
// the class keeps the name it was given, and a reader finds its file by it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvo {

class clsDefinitionFile;
struct DefinitionRead;

// How the loader reads files: scrambled in a normal run and plain in a
// development run (IsReleaseRun), unless a caller asks for one of them.
enum class DefinitionStorage { FollowRun, Scrambled, Plain };

// Reads one definition file (falling back to the standard file of its kind)
// and builds a fresh clsDefinitionFile from it at each LoadFile.
class clsDefintionFileLoader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString StdFileName READ StdFileName WRITE setStdFileName)
    Q_PROPERTY(QObject* DefinitionFile READ DefinitionFile)
    Q_PROPERTY(short IsLoaded READ IsLoaded)

public:
    explicit clsDefintionFileLoader(QObject* parent = nullptr);
    ~clsDefintionFileLoader() override;

    Q_INVOKABLE void LoadFile();
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    QString StdFileName() const { return m_stdFileName; }
    void setStdFileName(const QString& name) { m_stdFileName = name; }
    // Borrowed: valid while the loader or anyone else keeps a share of it
    // (definitionFile()); the next LoadFile drops the loader's share.
    QObject* DefinitionFile() const;
    short IsLoaded() const;

    // The same for C++ callers, and the loader's options.
    std::shared_ptr<clsDefinitionFile> definitionFile() const { return m_file; }
    bool isLoaded() const { return m_loaded; }
    void setStorage(DefinitionStorage storage) { m_storage = storage; }
    // Quiet: when the standard file fails too, no message box is shown; the
    // failure is only kept in failed() and failureDescription().
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool failed() const { return m_failed; }
    QString failureDescription() const { return m_failureDescription; }
    // After a failed load: raises orvo::Error with the failure's description
    // (naming the file), for callers that stop on it.
    void raiseFailure() const;
    // What the last load left out, one line of text each ("line 7: ...").
    const QStringList& notes() const { return m_notes; }

    // The steps of LoadFile, open to tests and tools.
    QStringList ReadScrambledLines();
    QStringList ReadPlainLines();
    void ParseLines(const QStringList& lines);
    static QStringList SplitFields(const QString& line);
    static QString StripComment(const QString& line);

private:
    using Reader = DefinitionRead (*)(const QString&);
    QStringList readWithFallback(Reader read, bool plain);
    void reportFailure(const QString& description, bool plain);
    bool readsScrambled() const;

    QString m_fileName;
    QString m_stdFileName;
    std::shared_ptr<clsDefinitionFile> m_file;
    bool m_loaded = false;
    DefinitionStorage m_storage = DefinitionStorage::FollowRun;
    bool m_quiet = false;
    bool m_failed = false;
    QString m_failureDescription;
    QStringList m_notes;
};

} // namespace orvo
