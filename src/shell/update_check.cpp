/*
 * Checks for a newer program version. It reads update.ini, fetches a whole number from the update
 * server with a size bound and a time-out, and compares it with the installed version kept in the
 * registry file. A newer version leads to an offer to download it. The reply ends the check
 * through onReplyFinished or onTimeout, whichever comes first. Both take the reply through
 * takeReply, so only one of them acts on it. Each end emits finished before any message box opens.
 */
#include "shell/update_check.h"

#include "platform/bounded_file.h"
#include "platform/error.h"
#include "platform/file_limits.h"
#include "platform/ini_file.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/settings_files.h"
#include "shell/desktop_services.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <utility>

namespace orvo {

namespace {

// The installed version number read by compare.
const QString InstalledVersionKey =
    QStringLiteral("HKLM\\Software\\Norvane Development Kit\\version");
// The server file whose whole body is the version as a whole number.
const QString VersionPath = QStringLiteral("/Software/orvo_version.txt");
// The server's download page, when update.ini names no download.
const QString DownloadPath = QStringLiteral("/Software/orvo/");
// Also used as the status of an answer refused for its size, so that examine reports the size.
constexpr int HttpOk = 200;

// Every failure of the check is thrown as this Error. examine catches it, including failures from
// compare, and shows its description.
[[noreturn]] void fail(const QString& description) {
    throw Error(errnum::TypeMismatch, QStringLiteral("UpdateCheck"), description);
}

// Only an address a browser fetches from the network: a file or a script
// named in update.ini must not be run from here.
QString downloadAddress(const QString& text, QUrl* url) {
    *url = QUrl(text, QUrl::StrictMode);
    const QString scheme = url->scheme().toLower();
    if (url->isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url->host().isEmpty())
        return {};
    return QStringLiteral("download \"%1\" is no http or https address").arg(text.left(80));
}

// A whole number in the 32-bit range, white space around it ignored.
qint32 wholeNumber(const QString& text, const QString& what) {
    // The pattern admits only a sign and digits, and toInt then refuses values outside the range.
    // " 42 " gives 42. "4.2" and "" fail the pattern. "4294967296" matches it but overflows, so it
    // fails too.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    bool ok = false;
    const qint32 n = digits.match(t).hasMatch() ? t.toInt(&ok) : 0;
    if (!ok)
        fail(what + QStringLiteral(" is not a whole number: \"") + t.left(40) +
             QStringLiteral("\""));
    return n;
}

// Any scheme other than https gets 80.
quint16 defaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

// "update.example" (HTTP) or an address "https://update.example[:port]".
bool readHost(UpdateCheck::Settings& s, const QString& value, int* port, QString* why) {
    // A value without "://" is a bare host. It keeps the scheme s already holds and leaves the
    // port alone.
    if (!value.contains(QLatin1String("://"))) {
        s.host = value;
        return true;
    }
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery()) {
        *why = QStringLiteral("\"%1\" is no http:// or https:// address of a host").arg(value);
        return false;
    }
    s.scheme = scheme;
    s.host = url.host();
    // QUrl reports -1 for no port. The shared port variable means that of a host port and a port=
    // line, the one read last wins.
    if (url.port() > 0)
        *port = url.port();
    return true;
}

} // namespace

// A missing file keeps the defaults; a file that cannot be read, or a line
// that is no setting of ours, is an error naming the file and the line.
UpdateCheck::Settings UpdateCheck::readSettings(const QString& programFolder) {
    Settings s;
    const QString path = platform::findSettingsFile(settingsFileName(), programFolder);
    // No file found keeps the defaults with an empty s.path, which start logs as "No ... found".
    if (path.isEmpty())
        return s;
    s.path = path;
    const platform::BoundedFile file =
        platform::readBoundedFile(path, platform::filelimit::UpdateSettings);
    // A file gone between the search and the read also keeps the defaults, but s.path names it.
    if (file.status == platform::BoundedFile::Missing)
        return s;
    if (!file.ok()) {
        s.error = file.error;
        return s;
    }
    platform::IniFile ini;
    // parse fills s.error itself when it fails.
    if (!ini.parse(file.bytes, path, &s.error))
        return s;
    // A port or time-out that is no usable number keeps its default.
    int port = 0;
    // The first bad line stops the loop. Settings read before it stay applied, and s.error is set.
    for (const platform::IniFile::Setting& setting : ini.settings()) {
        const QString name = setting.name.toLower();
        // toInt gives 0 for text that is no number, so the checks on number > 0 make such a port
        // or time-out keep its default.
        const int number = setting.value.toInt();
        QString why;
        if (name == QLatin1String("host")) {
            if (!readHost(s, setting.value, &port, &why)) {
                s.error = ini.where(setting, why);
                break;
            }
        } else if (name == QLatin1String("port")) {
            // Only 1 to 65535 is taken.
            if (number > 0 && number < 65536)
                port = number;
        } else if (name == QLatin1String("timeout")) {
            if (number > 0)
                s.timeoutMs = number;
        } else if (name == QLatin1String("download")) {
            const QString wrong = downloadAddress(setting.value, &s.download);
            if (!wrong.isEmpty()) {
                s.error = ini.where(setting, wrong);
                break;
            }
        } else {
            s.error = ini.where(setting, platform::IniFile::unknownSetting(setting.name));
            break;
        }
    }
    s.port = port > 0 ? static_cast<quint16>(port) : defaultPort(s.scheme);
    return s;
}

// The single-shot timer bounds the whole check. The redirect policy refuses a redirect from https
// to http.
UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateCheck::onTimeout);
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// The scheme's own port stays out of the address, so the Host header is the
// bare host.
QUrl UpdateCheck::serverUrl(const QString& path) const {
    QUrl url;
    url.setScheme(m_settings.scheme);
    // An invalid host leaves the address invalid, which start checks.
    url.setHost(m_settings.host, QUrl::StrictMode);
    // For example, https with port 443 gives no port in the address, while https with 8443 keeps
    // it.
    if (m_settings.port != defaultPort(m_settings.scheme))
        url.setPort(m_settings.port);
    url.setPath(path);
    return url;
}

void UpdateCheck::start(const QString& programFolder) {
    // While running() reports a check, a second start does nothing.
    if (running())
        return;
    m_programFolder = programFolder;
    m_settings = readSettings(programFolder);
    if (m_log)
        m_log(m_settings.path.isEmpty()
                  ? QStringLiteral("No %1 found: the update server is %2")
                        .arg(settingsFileName(), m_settings.host)
                  : QStringLiteral("Update settings read from %1").arg(m_settings.path));
    // finished comes before the message box, so listeners see the end while the box still waits.
    if (!m_settings.error.isEmpty()) {
        Q_EMIT finished();
        platform::showMessage(QStringLiteral("Couldn't connect to update server: ") +
                              m_settings.error);
        return;
    }
    const QUrl url = serverUrl(VersionPath);
    if (m_settings.host.isEmpty() || !url.isValid()) {
        Q_EMIT finished();
        platform::showMessage(QStringLiteral("Couldn't connect to update server: ") +
                              QStringLiteral("\"%1\" is no update server").arg(m_settings.host));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // The cache is bypassed so that a stored, older version number is never compared.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // State of an earlier check is cleared before the new request.
    m_body.clear();
    m_tooLarge = false;
    m_reply = m_network.get(request);
    // Reads beyond the bound wait for us, and we stop at it.
    m_reply->setReadBufferSize(MaxAnswerBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateCheck::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateCheck::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::onReplyFinished);
    // The time-out counts from the request, over the whole transfer.
    m_timer.start(m_settings.timeoutMs);
}

// An answer that says it is larger than the bound is refused before its body.
void UpdateCheck::onMetaDataChanged() {
    const QVariant length =
        m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    if (length.isValid() && length.toLongLong() > MaxAnswerBytes)
        refuseLargeAnswer();
}

void UpdateCheck::onReadyRead() {
    if (!m_reply)
        return;
    // Reads at most one byte beyond the bound. A body of exactly MaxAnswerBytes passes, and one
    // byte more refuses it.
    m_body += m_reply->read(MaxAnswerBytes + 1 - m_body.size());
    if (m_body.size() > MaxAnswerBytes)
        refuseLargeAnswer();
}

// Aborting ends the reply, and its end ends the check.
void UpdateCheck::refuseLargeAnswer() {
    // The flag outlives the abort, so onReplyFinished reports the size rather than the abort's
    // error.
    m_tooLarge = true;
    m_body.clear();
    if (m_reply)
        m_reply->abort();
}

// The check is over: the reply is ours to read and then to let go.
QNetworkReply* UpdateCheck::takeReply() {
    // After this, neither the timer nor the reply's signals reach this object. deleteLater keeps
    // the reply readable until control returns to the event loop.
    m_timer.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    return reply;
}

void UpdateCheck::onReplyFinished() {
    QNetworkReply* reply = takeReply();
    if (!reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Bytes still buffered in the reply are read under the same bound.
    if (!m_tooLarge) {
        m_body += reply->read(MaxAnswerBytes + 1 - m_body.size());
        m_tooLarge = m_body.size() > MaxAnswerBytes;
    }
    const QByteArray body = std::exchange(m_body, QByteArray());
    const QString transport = reply->errorString();
    // errorString is kept for the message about no answer at all. It counts as an error only when
    // error() reports one.
    QString error = reply->error() != QNetworkReply::NoError ? transport : QString();
    // A connection closed early is not always reported: part of a number
    // must not pass for the number.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // For example, a Content-Length of 10 with 6 bytes received gives "the answer ended after 6 of
    // 10 bytes".
    if (error.isEmpty() && length.isValid() && body.size() < length.toLongLong())
        error = QStringLiteral("the answer ended after %1 of %2 bytes")
                    .arg(body.size())
                    .arg(length.toLongLong());
    // The size overrides any other error, including the one the abort caused.
    if (m_tooLarge)
        error = QStringLiteral("the answer is larger than %1 KiB").arg(MaxAnswerBytes / 1024);
    Q_EMIT finished();
    if (!status.isValid() && !m_tooLarge) {
        // No answer at all: refused, unreachable, cut off.
        platform::showMessage(QStringLiteral("Check for update failed: ") + transport);
        return;
    }
    // An answer refused for its size has no status. It goes on as HttpOk, so examine fails it with
    // the size message.
    examine(status.isValid() ? status.toInt() : HttpOk, body, error);
}

void UpdateCheck::onTimeout() {
    QNetworkReply* reply = takeReply();
    // The reply is taken first, so its abort no longer reaches onReplyFinished.
    if (reply)
        reply->abort();
    Q_EMIT finished();
    // For example, a timeoutMs of 2500 is shown as 2.5 seconds.
    platform::showMessage(QStringLiteral("Check for update failed: ") +
                          QStringLiteral("the update server did not answer within %1 seconds")
                              .arg(m_settings.timeoutMs / 1000.0));
}

void UpdateCheck::examine(int status, const QByteArray& body, const QString& transferError) {
    // Any other status, such as 404, gives this message, whatever the body or transfer error.
    if (status != HttpOk) {
        platform::showMessage(
            QStringLiteral("Couldn't find the version file on the update server"));
        return;
    }
    try {
        // A transfer error comes before parsing, so part of a body is never read as the version.
        if (!transferError.isEmpty())
            fail(transferError);
        // A trailing newline is allowed, because wholeNumber trims the text.
        compare(wholeNumber(QString::fromLatin1(body), QStringLiteral("The version data")));
    } catch (const Error& e) {
        platform::showMessage(QStringLiteral("Couldn't recieve version data from update server: ") +
                              e.description());
    }
}

void UpdateCheck::compare(qint32 serverVersion) {
    platform::Registry registry(
        platform::resolvePath(m_programFolder, platform::Registry::defaultFileName()));
    // The registry file is resolved against the program folder and loaded for each comparison.
    registry.load();
    const auto installed = registry.read(InstalledVersionKey);
    // A missing key throws, and examine shows that failure.
    if (!installed)
        fail(QStringLiteral("the installed version is not registered (") + InstalledVersionKey +
             QStringLiteral(")"));
    // An equal or older server version ends here. For example, server 41 and installed 41 give
    // "You have the current version".
    if (serverVersion <= wholeNumber(*installed, QStringLiteral("The installed version"))) {
        platform::showMessage(QStringLiteral("You have the current version"));
        return;
    }
    const auto answer = platform::showMessage(
        QStringLiteral("A new version of ORVO was found. Do you want to download the update? "
                       "(This will close the application)"),
        QStringLiteral("ORVO Software Update"), platform::MessageButtons::YesNo,
        platform::MessageIcon::Question);
    // Only Yes goes on to the download.
    if (answer == platform::MessageResult::Yes)
        offerDownload();
}

// Closes the program only when a browser took the address; nothing of this
// object is touched after that, since closing may release it.
void UpdateCheck::offerDownload() {
    // The download page is built from the same scheme, host and port as the version request.
    const QUrl url = m_settings.download.isEmpty() ? serverUrl(DownloadPath) : m_settings.download;
    if (!DesktopServices::instance().shellOpen(url)) {
        platform::showMessage(QStringLiteral("Couldn't open the download: ") + url.toString());
        return;
    }
    // A local copy, because calling it may destroy this object along with m_kill while the call
    // still runs.
    const std::function<void()> kill = m_kill;
    if (kill)
        kill();
}

} // namespace orvo
