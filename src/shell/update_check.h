#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace orvo {

// "Check For Updates": asks the update server for the newest release number
// over HTTP on a plain socket, compares it with the installed release and
// offers the installer. The server's host, port and time-out are read from
// "update.ini" in the program folder each time a check starts.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString host = QStringLiteral("update.norvane.example");
        quint16 port = 80;
        int timeoutMs = 15000;
    };
    static QString settingsFileName() { return QStringLiteral("update.ini"); }
    static Settings readSettings(const QString& programFolder);
    static QByteArray request(const QString& host);

    explicit UpdateCheck(QObject* parent = nullptr);

    // Called after the user chose to download the installer.
    void setKillApplication(std::function<void()> kill) { m_kill = std::move(kill); }
    void start(const QString& programFolder);
    bool running() const { return m_socket != nullptr; }

Q_SIGNALS:
    void finished();

private:
    void onConnected();
    void onReadyRead();
    void onError();
    void onTimeout();
    void examine(const QByteArray& answer);
    void compare(qint32 serverVersion);
    void stop();

    Settings m_settings;
    QString m_programFolder;
    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    std::function<void()> m_kill;
};

} // namespace orvo
