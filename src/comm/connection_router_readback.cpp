// The connection router: telling every reader of a page read after a write,
// and reading pages back after a write made outside the read cycle.
#include "comm/connection_router.h"

namespace orvo {

// A reader that hears of the page anyway (it asked for this read) hears of
// it once.
void clsConnectionRouter::tellReaders(qint32 page, bool ram) {
    m_registrations.readers().forEachOf(
        page, ram, [&](const QPointer<QObject>& reader) { m_news.tellOnce(reader, page); });
}

void clsConnectionRouter::tellReadersOfWritten(qint32 page, bool ram) {
    if (m_writes.takeWritten(page, ram))
        tellReaders(page, ram);
}

PontisReply clsConnectionRouter::readBackPages(const QList<qint32>& pages, bool RAM) {
    if (m_updating)
        return refusal(PontisReply::BusyFlag, QStringLiteral("A read cycle is already running"));
    // No cycle may start, and no direct write run, while the pages are read.
    const bool reading = m_cycleReading;
    m_updating = true;
    m_cycleReading = true;
    const PontisReply reply =
        readPagesNow(pages, RAM, [this, RAM](qint32 page, const QByteArray& bytes) {
            storePage(page, RAM, bytes);
            tellReaders(page, RAM);
        });
    m_cycleReading = reading;
    m_updating = false;
    return reply;
}

} // namespace orvo
