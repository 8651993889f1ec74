#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <mutex>

namespace orvo::cli {

// One serial number on two links of one call is two adapters on one meter or
// a cloned serial number: neither may be changed. Each link's thread reports
// its meter's serial number once identified and waits until every link has
// reported or ended, so that the check holds for both links before either
// writes.
class SerialCheck {
public:
    explicit SerialCheck(qsizetype links) : m_links(links) {}

    // Waits for the other links; the links that hold the same serial number
    // as this one (none: empty).
    QStringList arrive(const QString& link, const QString& serial);
    // A link that ended without being identified; nothing once it arrived.
    void leave(const QString& link);

private:
    void count(const QString& link);

    // The standard library's, which ThreadSanitizer sees through.
    std::mutex m_mutex;
    std::condition_variable m_allThere;
    qsizetype m_links = 0;
    QSet<QString> m_arrived;
    QHash<QString, QString> m_serials; // link: serial number
};

} // namespace orvo::cli
