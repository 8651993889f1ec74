#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

class QObject;

namespace orvo::plugin_kit {

// How a plug-in reads a variable through the router, by name. A variable is
// registered by every 16-byte page it covers, so that one across a page
// boundary is never shown with half of its bytes from an older read.

// The pages a variable of size bytes at address covers, first to last; the
// first page only for a size of 0.
QList<qint32> pagesOf(qint32 address, int size);

// Registers every page of the variable with the router ("RegisterRead") for
// caller, at the interval given in milliseconds (0: read once).
void registerReads(QObject* router, qint32 address, int size, bool ram, QObject* caller,
                   qint32 interval);

// A flag of a reply by name: true when it is set (-1, or any value but 0).
bool isFlagged(const QVariant& reply, const char* member);

// What the router's image holds for a variable ("getDataFromMeter", which
// never talks to the meter).
struct ImageRead {
    QVariant reply;     // the router's reply, for its other flags and texts
    bool failed = true; // the reply is flagged as an error
    QByteArray bytes;   // the bytes, when it is not
    bool holds(int size) const { return !failed && bytes.size() == size; }
};
ImageRead readImage(QObject* router, qint32 address, int size, bool ram);

} // namespace orvo::plugin_kit
