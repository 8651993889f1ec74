/*
 * Test helpers that run definition text through the same split-then-parse path the loader uses,
 * and flatten the parsed variables and tables into one string so a whole file can be checked with
 * a single comparison. Files are written to disk either raw or scrambled, to match the loader's
 * two storage forms. A RecordingMessageBox must be constructed before the loader call whose
 * messages it should catch, and it must outlive that call.
 */
#pragma once

// Helpers shared by the definition tests: texts parsed as the loader parses
// them, a compact description of a parsed file, files in a temporary folder,
// and a message box that records instead of showing.

#include "meter_description/definition_file.h"
#include "meter_description/definition_limits.h"
#include "meter_description/definition_scrambler.h"
#include "meter_description/definition_table.h"
#include "meter_description/definition_table_row.h"
#include "meter_description/definition_text.h"
#include "meter_description/definition_var.h"
#include "meter_description/defintion_file_loader.h"
#include "platform/message_box.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace orvo::test {

// The returned file is shared, so it stays valid after the local loader is destroyed. Notes are
// copied out only when the caller passes a list.
inline std::shared_ptr<clsDefinitionFile> parseText(const QByteArray& text,
                                                    QStringList* notes = nullptr) {
    clsDefintionFileLoader loader;
    loader.ParseLines(splitDefinitionLines(text, MaxDefinitionLines, nullptr));
    if (notes)
        *notes = loader.notes();
    return loader.definitionFile();
}

// A value as 'text' or #integer.
inline QString describeValue(const QVariant& v) {
    // Only a value typed as Int gets the # form. Digits kept as text stay quoted, e.g.
    // "$EEPROMSize = 2048" gives '2048' while "&H400" gives #1024.
    if (v.typeId() == QMetaType::Int)
        return QLatin1Char('#') + QString::number(v.toInt());
    return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
}

// "Name=value ... [Table](head,...)[field|field]..." in file order.
inline QString describe(const clsDefinitionFile& file) {
    // All variables come first and all tables after, whatever their order in the source. Text such
    // as "$V = 1", then table A, then "$V = 2" yields "V='1' V='2' [A]...". An empty file
    // describes as an empty string.
    QStringList parts;
    for (const auto& var : file.variables())
        parts << var->Name() + QLatin1Char('=') + describeValue(var->data());
    for (const auto& table : file.tables()) {
        QString t = QLatin1Char('[') + table->Name() + QStringLiteral("](") +
                    table->Head().join(QLatin1Char(',')) + QLatin1Char(')');
        for (qsizetype i = 0; i < table->rowCount(); ++i) {
            const auto row = table->rowAt(i);
            QStringList fields;
            for (qsizetype j = 0; j < row->varCount(); ++j)
                fields << describeValue(row->var(j)->data());
            t += QLatin1Char('[') + fields.join(QLatin1Char('|')) + QLatin1Char(']');
        }
        parts << t;
    }
    return parts.join(QLatin1Char(' '));
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate keeps longer old content from surviving a rewrite. A failed open or a short write
    // both return false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The whole text is scrambled in memory, then written in one piece, in the form the Scrambled
// storage reads back.
inline bool writeScrambled(const QString& path, const QByteArray& text) {
    return writeBytes(path, scrambleDefinitionBytes(text));
}

struct RecordedMessage {
    QString text;
    QString title;
    platform::MessageButtons buttons;
    platform::MessageIcon icon;
};

// Installed for its lifetime; records every message instead of showing it.
class RecordingMessageBox : public platform::MessageBoxService {
public:
    // The service that was active at construction is saved so the destructor can put it back,
    // which lets these boxes nest in stack order.
    RecordingMessageBox() : m_previous(platform::messageBoxService()) {
        platform::setMessageBoxService(this);
    }
    ~RecordingMessageBox() override { platform::setMessageBoxService(m_previous); }
    // A copy's destructor would reset the global service a second time, so copying is forbidden.
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    // Every message answers Ok, so code that asks a question carries on as if the user had
    // confirmed it.
    platform::MessageResult show(const QString& text, const QString& title,
                                 platform::MessageButtons buttons,
                                 platform::MessageIcon icon) override {
        messages.push_back({text, title, buttons, icon});
        return platform::MessageResult::Ok;
    }

    // Messages are kept in the order they were shown, for tests to inspect after the call.
    std::vector<RecordedMessage> messages;

private:
    platform::MessageBoxService* m_previous;
};

} // namespace orvo::test
