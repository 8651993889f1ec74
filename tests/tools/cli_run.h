#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orvo::test {

// orvo-cli run to its end with its own data folder (backups, pontis.ini), from
// the built program folder or a copy of it.
struct CliRun {
    int status = -1; // -1: crashed or did not end in time
    QByteArray out;
    QByteArray err;

    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

inline CliRun runCli(const QString& dataFolder, const QStringList& args, int timeoutMs = 60000,
                     const QString& program = QStringLiteral(ORVO_CLI_PATH)) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder);
    // No settings of the person running the tests.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataFolder + QStringLiteral("/settings"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    const bool normal = ended && p.exitStatus() == QProcess::NormalExit;
    return {normal ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// A field of a JSON document by path: "writes/0/new".
inline QJsonValue jsonAt(const QJsonObject& root, const QString& path) {
    QJsonValue v = root;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        const int index = part.toInt(&isIndex);
        v = isIndex ? v.toArray().at(index) : v.toObject().value(part);
    }
    return v;
}

} // namespace orvo::test
