#pragma once

#include <QByteArray>
#include <QString>

namespace orvo::platform {

// A whole file read with a size bound: the file is refused before it is read
// when it is larger than the bound, and it is read in steps, so memory follows
// the file's size, never the bound.
struct BoundedFile {
    enum Status { Read, Missing, NotAFile, CannotOpen, TooLarge, CannotRead };

    Status status = Missing;
    QByteArray bytes;
    // Names the file and, for TooLarge, the bound; empty when Read.
    QString error;
    // The same without the file's name ("it is larger than 1 MiB").
    QString reason;

    bool ok() const { return status == Read; }
};

// Devices, pipes and folders are refused: they could block or never end.
BoundedFile readBoundedFile(const QString& path, qint64 maxBytes);

// "64 KiB", "4 MiB": a bound as a person reads it.
QString sizeText(qint64 bytes);

} // namespace orvo::platform
