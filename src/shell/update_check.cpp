#include "shell/update_check.h"

#include "platform/error.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/desktop_services.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>

namespace orvo {

namespace {

const QString InstalledVersionKey =
    QStringLiteral("HKLM\\Software\\Norvane Development Kit\\version");

[[noreturn]] void fail(const QString& description) {
    throw Error(errnum::TypeMismatch, QStringLiteral("UpdateCheck"), description);
}

// A whole number in the 32-bit range, white space around it ignored.
qint32 wholeNumber(const QString& text, const QString& what) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    bool ok = false;
    const qint32 n = digits.match(t).hasMatch() ? t.toInt(&ok) : 0;
    if (!ok)
        fail(what + QStringLiteral(" is not a whole number: \"") + t.left(40) +
             QStringLiteral("\""));
    return n;
}

} // namespace

UpdateCheck::Settings UpdateCheck::readSettings(const QString& programFolder) {
    Settings s;
    QSettings ini(platform::resolvePath(programFolder, settingsFileName()), QSettings::IniFormat);
    s.host = ini.value(QStringLiteral("host"), s.host).toString().trimmed();
    const int port = ini.value(QStringLiteral("port"), s.port).toInt();
    if (port > 0 && port < 65536)
        s.port = static_cast<quint16>(port);
    const int timeout = ini.value(QStringLiteral("timeout"), s.timeoutMs).toInt();
    if (timeout > 0)
        s.timeoutMs = timeout;
    return s;
}

QByteArray UpdateCheck::request(const QString& host) {
    return "GET /Software/orvo_version.txt HTTP/1.1\r\nHost: " + host.toLatin1() +
           "\r\nAccept: */*\r\n\r\n";
}

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateCheck::onTimeout);
}

void UpdateCheck::start(const QString& programFolder) {
    stop();
    m_programFolder = programFolder;
    m_settings = readSettings(programFolder);
    if (m_settings.host.isEmpty()) {
        platform::showMessage(QStringLiteral("Couldn't connect to update server: ") +
                              QStringLiteral("no update server is set"));
        return;
    }
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &UpdateCheck::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &UpdateCheck::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &UpdateCheck::onError);
    m_timer.start(m_settings.timeoutMs);
    m_socket->connectToHost(m_settings.host, m_settings.port);
}

void UpdateCheck::stop() {
    m_timer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void UpdateCheck::onConnected() {
    m_socket->write(request(m_settings.host));
}

void UpdateCheck::onReadyRead() {
    // The first arrival is taken as the whole answer.
    const QByteArray answer = m_socket->readAll();
    stop();
    examine(answer);
    Q_EMIT finished();
}

void UpdateCheck::onError() {
    const QString description = m_socket->errorString();
    stop();
    platform::showMessage(QStringLiteral("Check for update failed: ") + description);
    Q_EMIT finished();
}

void UpdateCheck::onTimeout() {
    stop();
    platform::showMessage(QStringLiteral("Check for update failed: ") +
                          QStringLiteral("the update server did not answer within %1 seconds")
                              .arg(m_settings.timeoutMs / 1000.0));
    Q_EMIT finished();
}

void UpdateCheck::examine(const QByteArray& answer) {
    const QString text = QString::fromLatin1(answer);
    if (!text.contains(QLatin1String("HTTP/1.1 200 OK"))) {
        platform::showMessage(
            QStringLiteral("Couldn't find the version file on the update server"));
        return;
    }
    try {
        const qsizetype end = text.indexOf(QLatin1String("\r\n\r\n"));
        if (end < 0)
            fail(QStringLiteral("the answer has no body"));
        compare(wholeNumber(text.mid(end + 4), QStringLiteral("The version data")));
    } catch (const Error& e) {
        platform::showMessage(QStringLiteral("Couldn't recieve version data from update server: ") +
                              e.description());
    }
}

void UpdateCheck::compare(qint32 serverVersion) {
    platform::Registry registry(
        platform::resolvePath(m_programFolder, platform::Registry::defaultFileName()));
    registry.load();
    const auto installed = registry.read(InstalledVersionKey);
    if (!installed)
        fail(QStringLiteral("the installed version is not registered (") + InstalledVersionKey +
             QStringLiteral(")"));
    if (serverVersion <= wholeNumber(*installed, QStringLiteral("The installed version"))) {
        platform::showMessage(QStringLiteral("You have the current version"));
        return;
    }
    const auto answer = platform::showMessage(
        QStringLiteral("A new version of ORVO was found. Do you want to download the update? "
                       "(This will close the application)"),
        QStringLiteral("ORVO Software Update"), platform::MessageButtons::YesNo,
        platform::MessageIcon::Question);
    if (answer != platform::MessageResult::Yes)
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_settings.host);
    if (m_settings.port != 80)
        url.setPort(m_settings.port);
    url.setPath(QStringLiteral("/Software/orvo_install.exe"));
    DesktopServices::instance().shellOpen(url);
    if (m_kill)
        m_kill();
}

} // namespace orvo
