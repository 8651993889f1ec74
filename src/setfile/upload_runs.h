#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace orvo {

// One write request of an upload: at most 16 bytes within one 16-byte page.
struct UploadRun {
    qint32 address = 0;
    QByteArray bytes;
};

// The runs that write every data byte whose mask byte is FF, in address
// order. A run ends before an unmarked byte, after 16 bytes and at the end of
// a page. Positions past the end of the data, of the mask or of what a meter
// can address are not marked.
std::vector<UploadRun> uploadRuns(const QByteArray& data, const QByteArray& mask);

// The addresses the first count runs cover, adjacent runs joined, e.g.
// "000E-0011, 0020-002F"; after a few ranges the rest is only counted.
QString describeAddresses(const std::vector<UploadRun>& runs, std::size_t count);

} // namespace orvo
