#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <utility>
#include <vector>

namespace orvo {

// What bulk work on the link thread shares with the router: set up before
// the work is handed over, filled by the work alone while it runs, read by the
// router once it has ended (the stop flag excepted).
struct BulkState {
    struct Page {
        qint32 page = 0;
        bool ram = false;
        QByteArray bytes;
    };

    std::atomic<bool> stop{false};
    // How far the work is, as it last said.
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    // The image's size in pages when the work began: it cannot change while
    // the work runs (setMemSize waits for it).
    qint32 ramPages = 0;
    qint32 eepromPages = 0;
    // The log's lines in the order made, {is a retry line, text}.
    std::vector<std::pair<bool, QString>> lines;
    // Every page read, in order, for the image.
    std::vector<Page> pages;
};

} // namespace orvo
