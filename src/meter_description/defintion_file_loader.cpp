/*
 * Loads one definition file into a fresh clsDefinitionFile. LoadFile first clears the failure
 * state and notes. It then picks the scrambled or plain reader from the storage setting, or from
 * IsReleaseRun, and reads the lines, falling back from the meter's own file to the standard file.
 * Finally it hands the lines to the parser and keeps the parser's file and notes. A read failure
 * is kept in m_failed and m_failureDescription and, unless the loader is quiet, shown in a message
 * box; raiseFailure turns it into an error later.
 */
#include "meter_description/defintion_file_loader.h"

#include "meter_description/definition_file.h"
#include "meter_description/definition_parser.h"
#include "meter_description/definition_reader.h"
#include "meter_description/definition_text.h"
#include "meter_description/functions.h"
#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/message_box.h"

namespace orvo {

clsDefintionFileLoader::clsDefintionFileLoader(QObject* parent) : QObject(parent) {}

clsDefintionFileLoader::~clsDefintionFileLoader() = default;

void clsDefintionFileLoader::LoadFile() {
    m_failed = false;
    m_failureDescription.clear();
    m_notes.clear();
    // m_loaded is set even after a failed read, so callers tell a failure by failed(), not by
    // IsLoaded.
    ParseLines(readsScrambled() ? ReadScrambledLines() : ReadPlainLines());
    m_loaded = true;
}

QObject* clsDefintionFileLoader::DefinitionFile() const {
    return m_file.get();
}

short clsDefintionFileLoader::IsLoaded() const {
    return platform::toFlag(m_loaded);
}

QStringList clsDefintionFileLoader::ReadScrambledLines() {
    return readWithFallback(&readScrambledDefinition, false);
}

QStringList clsDefintionFileLoader::ReadPlainLines() {
    return readWithFallback(&readPlainDefinition, true);
}

void clsDefintionFileLoader::ParseLines(const QStringList& lines) {
    DefinitionParser parser;
    parser.parse(lines);
    // The parser may hand back no file; the origin is set only on a file that exists.
    m_file = parser.file();
    if (m_file)
        m_file->setOrigin(m_fileName);
    m_notes += parser.notes();
}

QStringList clsDefintionFileLoader::SplitFields(const QString& line) {
    return splitDefinitionFields(line);
}

QString clsDefintionFileLoader::StripComment(const QString& line) {
    return stripDefinitionComment(line);
}

QStringList clsDefintionFileLoader::readWithFallback(Reader read, bool plain) {
    // The loop reads at most twice: after the first miss m_fileName becomes the standard file, and
    // the next miss stops on the equality test.
    for (;;) {
        DefinitionRead result = read(m_fileName);
        if (result.ok)
            return result.lines;
        // A damaged file is this meter's file all the same: describing the
        // meter by the standard file instead would pass unnoticed.
        if (m_fileName == m_stdFileName || result.damaged) {
            reportFailure(result.error, plain);
            return result.lines;
        }
        // From here on m_fileName names the standard file, so FileName, the origin set in
        // ParseLines and any failure message all name the file actually read.
        m_fileName = m_stdFileName;
    }
}

void clsDefintionFileLoader::raiseFailure() const {
    if (!m_failed)
        return;
    const QString why = m_failureDescription.isEmpty()
                            ? m_fileName + QStringLiteral(": missing or empty")
                            : m_failureDescription;
    throw Error(errnum::FileNotFound, QStringLiteral("clsDefintionFileLoader"), why);
}

void clsDefintionFileLoader::reportFailure(const QString& description, bool plain) {
    m_failed = true;
    m_failureDescription = description;
    if (m_quiet)
        return;
    QString text = QStringLiteral("Couldn't load file!");
    // Only a scrambled read adds its description to the box; a plain-read failure shows just the
    // short text.
    if (!plain)
        text += QStringLiteral("\r\n") + description;
    platform::showMessage(text, platform::defaultMessageTitle(), platform::MessageButtons::Ok,
                          platform::MessageIcon::None);
}

bool clsDefintionFileLoader::readsScrambled() const {
    switch (m_storage) {
    case DefinitionStorage::Scrambled:
        return true;
    case DefinitionStorage::Plain:
        return false;
    case DefinitionStorage::FollowRun:
        break;
    }
    return IsReleaseRun();
}

} // namespace orvo
