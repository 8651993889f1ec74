// clsSetFile: whether a backup on disk can be used, and setting one aside.
#include "setfile/set_file.h"

#include "platform/error.h"
#include "pontis/set_file/pontis_set_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace orvo {

namespace {

constexpr qint32 BlockSize = 16;

// Four zero-padded upper-case hexadecimal digits; for example, 0x1F0 gives 01F0.
QString hex4(qint32 address) {
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The blocks are those CreateBackup writes: inside both the backup's size and
// the meter's EEPROM.
clsSetFile::BackupCheck clsSetFile::checkBackup(const QString& File, const QList<qint32>& Addresses,
                                                qint32 Size) const {
    using State = BackupCheck::State;
    if (!QFileInfo::exists(File))
        return {State::Missing, {}};
    PontisSetFile file;
    try {
        file.ReadSetFile(File);
    } catch (const Error& e) {
        return {State::Unusable, e.description()};
    }
    const std::optional<QByteArray> data = file.section(SetFileParser::DataSection);
    const QByteArray mask = file.section(SetFileParser::MaskSection).value_or(QByteArray());
    if (!data)
        return {State::Unusable, QStringLiteral("it holds no data section")};
    // The limit follows backupImage's rule, so addresses it would skip are skipped here too. With
    // no router, or with a non-positive Size, the limit is at most 0, every address is skipped,
    // and any readable file with a data section counts as usable.
    const qint32 limit = std::min(Size, m_router ? m_router->EEPROMSize() : 0);
    const qsizetype reach = std::min(data->size(), mask.size());
    for (const qint32 a : Addresses) {
        if (a < 0 || a > limit - BlockSize)
            continue;
        // Both data and mask must reach the block's end, and the block is covered only when all 16
        // of its mask bytes are 0xFF.
        const bool covered =
            a + BlockSize <= reach && std::all_of(mask.begin() + a, mask.begin() + a + BlockSize,
                                                  [](char m) { return m == '\xFF'; });
        if (!covered)
            return {State::Unusable,
                    QStringLiteral("it leaves out the block at %1 that the meter's description "
                                   "keeps")
                        .arg(hex4(a))};
    }
    return {State::Usable, {}};
}

QString clsSetFile::setBackupAside(const QString& File, const QString& why) const {
    const QString stem = File + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // After the bare name, up to 98 numbered names (-2 to -99) are tried; when all of them exist,
    // the file stays in place and empty is returned.
    for (int n = 2; QFileInfo::exists(aside) && n < 100; ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    if (QFileInfo::exists(aside) || !QFile::rename(File, aside)) {
        log(QStringLiteral("Backup set file %1 cannot be used (%2) and could not be set aside: "
                           "no new one is made")
                .arg(File, why));
        return QString();
    }
    log(QStringLiteral("Backup set file %1 cannot be used (%2): kept as %3, and a new one is made")
            .arg(File, why, aside));
    return aside;
}

} // namespace orvo
