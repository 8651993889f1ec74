#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace orvo {

// "Check For Updates": asks the update server over HTTP or HTTPS for the
// newest release number, compares it with the installed release and offers
// the download. The server's host (a bare name for HTTP, or an address
// "https://host"), port and time-out and the download's address (a page or a
// package, "download") are read from "update.ini" (found as
// platform::findSettingsFile says) each time a check starts. The whole answer
// is read, under any HTTP version, in pieces or chunks, after redirects, up to
// MaxAnswerBytes: a version file is a few bytes, and a larger answer is
// refused as soon as it is seen to be larger.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString scheme = QStringLiteral("http");
        QString host = QStringLiteral("update.norvane.example");
        quint16 port = 80;
        int timeoutMs = 15000;
        // Where a newer release is fetched; empty: the server's download page.
        QUrl download;
        QString error; // why update.ini cannot be used
        QString path;  // the file read; empty when there was none
    };
    static QString settingsFileName() { return QStringLiteral("update.ini"); }
    static Settings readSettings(const QString& programFolder);
    static constexpr int MaxRedirects = 5;
    static constexpr qint64 MaxAnswerBytes = 64 * 1024;

    explicit UpdateCheck(QObject* parent = nullptr);

    // Called after the download's address was handed to a browser.
    void setKillApplication(std::function<void()> kill) { m_kill = std::move(kill); }
    // Told which settings file each check reads.
    void setLog(std::function<void(const QString&)> log) { m_log = std::move(log); }
    // Emits finished when the check ends, before its message is shown.
    void start(const QString& programFolder);
    bool running() const { return !m_reply.isNull(); }

Q_SIGNALS:
    void finished();

private:
    QUrl serverUrl(const QString& path) const;
    void onReplyFinished();
    void onReadyRead();
    void onMetaDataChanged();
    void refuseLargeAnswer();
    void onTimeout();
    QNetworkReply* takeReply();
    void examine(int status, const QByteArray& body, const QString& transferError);
    void compare(qint32 serverVersion);
    void offerDownload();

    Settings m_settings;
    QString m_programFolder;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_tooLarge = false;
    QTimer m_timer;
    std::function<void()> m_kill;
    std::function<void(const QString&)> m_log;
};

} // namespace orvo
