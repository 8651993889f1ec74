#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace orvo {

// The EEPROM bytes a set file describes: data and mask of the same length,
// positions are EEPROM addresses; a mask byte FF marks a meaningful data byte.
struct SetFileImage {
    QByteArray data;
    QByteArray mask;
};

// The NAME = value lines a set file holds before its sections (CHANGETYPE and
// OLDTYPE ask the upload for a type change).
using SetFileSettings = QMap<QString, QString>;

// The text of a set file: the data section "$11" and the mask section "$12",
// each with START, SIZE (the image's length), DEFAULT and one row of 16 bytes
// per started 16 bytes; every line ends with CR LF. Row positions past the
// image's length carry the section's default. Settings, when there are any,
// stand between the first line and the data section. Raises orvo::Error when data
// and mask differ in length or the image is larger than a meter can address.
QByteArray setFileText(const SetFileImage& image, const SetFileSettings& settings = {});

} // namespace orvo
