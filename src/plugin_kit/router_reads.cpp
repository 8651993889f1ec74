/*
 * Maps a variable's address and size onto 16-byte router pages and calls the router by member
 * name: registerReads registers each page, and readImage fetches the bytes from its image, keeping
 * them only when the reply has no error flag.
 */
#include "plugin_kit/router_reads.h"

#include "platform/late_binding.h"

#include <QObject>

namespace orvo::plugin_kit {

using namespace orvo::platform;

namespace {

constexpr qint32 PageSize = 16;

} // namespace

QList<qint32> pagesOf(qint32 address, int size) {
    const qint64 first = address / PageSize;
    // Computed in 64 bits so that address plus size cannot overflow: address 30 with size 4 gives
    // pages 1 to (30+3)/16 = 2.
    const qint64 last = size > 0 ? (qint64(address) + size - 1) / PageSize : first;
    QList<qint32> pages;
    for (qint64 page = first; page <= last; ++page)
        pages.append(qint32(page));
    return pages;
}

void registerReads(QObject* router, qint32 address, int size, bool ram, QObject* caller,
                   qint32 interval) {
    for (const qint32 page : pagesOf(address, size))
        invoke(router, QStringLiteral("RegisterRead"),
               {page, toFlag(ram), fromObject(caller), interval});
}

bool isFlagged(const QVariant& reply, const char* member) {
    return getProperty(reply, QString::fromLatin1(member)).toInt() != 0;
}

ImageRead readImage(QObject* router, qint32 address, int size, bool ram) {
    ImageRead read;
    read.reply =
        invoke(router, QStringLiteral("getDataFromMeter"), {address, qint16(size), toFlag(ram)});
    read.failed = isFlagged(read.reply, "isErrorFlagged");
    if (!read.failed)
        read.bytes = getProperty(read.reply, QStringLiteral("data")).toByteArray();
    return read;
}

} // namespace orvo::plugin_kit
