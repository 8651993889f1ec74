#include "stylus/setting.h"

#include "platform/error.h"
#include "platform/late_binding.h"
#include "platform/write_outcome.h"
#include "plugin_kit/router_reads.h"
#include "stylus/frm_setting.h"
#include "values/raw_value.h"
#include "values/value_input.h"
#include "values/value_text.h"

#include <QSignalBlocker>
#include <algorithm>

namespace stylus {

using namespace orvo::platform;
namespace kit = orvo::plugin_kit;
namespace values = orvo::values;

namespace {

// Every setting of this library, so that one can see another's write to the
// same bytes. Plug-ins live on the window's thread only.
QList<QPointer<clsSetting>>& allSettings() {
    static QList<QPointer<clsSetting>> settings;
    return settings;
}

quint64 g_waitOrder = 0;

QString memoryName(bool ram) {
    return ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM");
}

// Why the variable's bytes cannot be had from the router's image.
QString unreadable(const QVariant& reply) {
    if (kit::isFlagged(reply, "NotAvailable"))
        return QStringLiteral("Not connected: nothing written");
    if (kit::isFlagged(reply, "RangeError"))
        return QStringLiteral("The value lies outside the meter's memory: nothing written");
    return QStringLiteral("Cannot write: ") +
           getProperty(reply, QStringLiteral("errorString")).toString();
}

} // namespace

clsSetting::clsSetting(QObject* parent) : clsSetting(new frmSetting, parent) {}

clsSetting::clsSetting(frmSetting* window, QObject* parent)
    : PluginContract(QStringLiteral("Stylus"), QStringLiteral("2026-12-13"), window,
                     window->freValue(), parent) {
    connect(window, &frmSetting::writeRequested, this, &clsSetting::Write);
    connect(window, &frmSetting::undoRequested, this, &clsSetting::Undo);
    connect(window, &frmSetting::editCancelled, this, &clsSetting::CancelEdit);
    allSettings().append(this);
}

clsSetting::~clsSetting() {
    allSettings().removeAll(this);
    allSettings().removeAll(nullptr);
    closeWindow();
}

short clsSetting::setMeterSpec(QObject* o) {
    QObject* variable = toObject(compatibleVariable(o, addressName()));
    if (!variable)
        return FlagFalse;
    const QString table = getProperty(fromObject(variable), QStringLiteral("TableName")).toString();
    if (table != QLatin1String("EnabledFunctions") && table != QLatin1String("EnabledBits"))
        return FlagFalse;
    m_variable = variable;
    // A row that cannot be written stays on its tab and says why.
    try {
        m_format = values::readVariableFormat(variable, addressName());
    } catch (const orvo::Error& e) {
        setMessage(e.description());
        return FlagTrue;
    }
    m_ready = true;
    if (form())
        form()->setBitMode(m_format.bitMode);
    registerRead(m_format.update);
    if (!m_format.ram)
        invoke(handler(), QStringLiteral("AddToSaveList"), {fromObject(variable)});
    return FlagTrue;
}

void clsSetting::registerRead(std::int16_t update) {
    kit::registerReads(connection(), m_format.address, m_format.size, m_format.ram, this, update);
}

QString clsSetting::title() const {
    return form() ? form()->freValue()->title() : addressName();
}

void clsSetting::showValue() {
    if (!m_ready)
        return;
    const kit::ImageRead read =
        kit::readImage(connection(), m_format.address, m_format.size, m_format.ram);
    if (read.failed) {
        setLabel(QStringLiteral("-"));
        if (m_format.update == 0 || m_readBack)
            registerRead(0); // one more read
        return;
    }
    if (!read.holds(m_format.size))
        return;
    const bool changed = m_current != read.bytes;
    m_current = read.bytes;
    setLabel(values::shownText(read.bytes, m_format));
    if (m_readBack) {
        readBack(read.bytes);
        return;
    }
    if (busy())
        return;
    if (changed && m_lineShowsHeld)
        showHeld(QStringLiteral("Meter holds ") + values::shownText(read.bytes, m_format));
    if (form() && !form()->txtValue()->isModified())
        showCurrent();
}

void clsSetting::readBack(const QByteArray& bytes) {
    const QByteArray written = *m_readBack;
    m_readBack.reset();
    showCurrent();
    if (sameBits(bytes, written)) {
        showHeld(QStringLiteral("Meter holds ") + values::shownText(bytes, m_format));
    } else {
        showHeld(QStringLiteral("meter kept ") + values::shownText(bytes, m_format));
        audit(QStringLiteral("%1 %2 0x%3 read back %4, not %5")
                  .arg(addressName(), memoryName(m_format.ram))
                  .arg(m_format.address, 4, 16, QLatin1Char('0'))
                  .arg(describe(bytes), describe(written)));
    }
    releaseNeighbours(); // the meter's bytes are known again
}

// Before the first read the image holds zeros, not the meter's bytes: a bit
// written then would clear the others.
bool clsSetting::readOnce() {
    if (!connection()) {
        setMessage(QStringLiteral("Not connected: nothing written"));
        return false;
    }
    if (!m_current) {
        setMessage(QStringLiteral("Not read from the meter yet: nothing written"));
        return false;
    }
    return true;
}

// The variable's bytes in the router's image, the base of every write.
std::optional<QByteArray> clsSetting::imageBytes() {
    if (!readOnce())
        return std::nullopt;
    const kit::ImageRead read =
        kit::readImage(connection(), m_format.address, m_format.size, m_format.ram);
    if (!read.holds(m_format.size)) {
        setMessage(unreadable(read.reply));
        return std::nullopt;
    }
    return read.bytes;
}

// What the field or the box asks for; a refusal is said and nothing asked.
std::optional<clsSetting::Change> clsSetting::inputChange() {
    if (m_format.bitMode)
        return Change{form()->chkValue()->isChecked(), {}};
    const values::ValueInput input = values::parseInput(form()->txtValue()->text(), m_format);
    if (input.accepted)
        return Change{false, input.bytes};
    setMessage(input.refusal);
    if (!input.nearest.isEmpty()) {
        form()->txtValue()->setText(input.nearest); // Enter again writes it
        form()->txtValue()->setModified(true);
    }
    return std::nullopt;
}

bool clsSetting::bitSet(const QByteArray& bytes) const {
    return (values::rawFromBytes(bytes, false) & m_format.mask) != 0;
}

// A bit is as written when its own bit is: the rest of the word is others'.
bool clsSetting::sameBits(const QByteArray& a, const QByteArray& b) const {
    return m_format.bitMode ? bitSet(a) == bitSet(b) : a == b;
}

bool clsSetting::overlaps(const clsSetting& other) const {
    const values::VariableFormat& o = other.m_format;
    return other.m_ready && o.ram == m_format.ram && o.address < m_format.address + m_format.size &&
           m_format.address < o.address + o.size;
}

// Another setting whose write to the same bytes the meter has not answered
// for yet: until it has, the bytes are not known.
const clsSetting* clsSetting::neighbourWriting() const {
    for (const QPointer<clsSetting>& other : allSettings())
        if (other && other != this && other->inFlight() && overlaps(*other))
            return other;
    return nullptr;
}

QList<QPointer<clsSetting>> clsSetting::waitingNeighbours() const {
    QList<QPointer<clsSetting>> waiting;
    for (const QPointer<clsSetting>& other : allSettings())
        if (other && other != this && other->m_waiting && overlaps(*other))
            waiting.append(other);
    std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
        return a->m_waiting->order < b->m_waiting->order;
    });
    return waiting;
}

void clsSetting::Write() {
    if (!m_ready || busy() || !form())
        return;
    if (!readOnce()) {
        showCurrent();
        return;
    }
    if (const std::optional<Change> change = inputChange())
        submit(*change);
    else if (m_format.bitMode)
        showCurrent();
}

// An undo writes back what was there before the last write; for a bit, only
// that bit, into the word as the meter holds it then.
void clsSetting::Undo() {
    if (!m_ready || busy() || !m_undo)
        return;
    submit(m_format.bitMode ? Change{bitSet(*m_undo), {}} : Change{false, *m_undo});
}

void clsSetting::CancelEdit() {
    if (busy())
        return;
    showCurrent();
    setMessage(QString());
}

// While another setting's write to the same bytes is not read back, the
// bytes a write would start from are not known: a change made from them
// would undo the other one. It waits, and goes out once they are.
void clsSetting::submit(const Change& change) {
    if (const clsSetting* other = neighbourWriting())
        wait(change, *other);
    else
        send(change);
}

void clsSetting::wait(const Change& change, const clsSetting& other) {
    m_waiting = Waiting{change, ++g_waitOrder};
    if (form())
        form()->setWriting(true);
    setMessage(
        QStringLiteral("Waiting: %1 is being written to the same memory").arg(other.title()));
}

void clsSetting::resume() {
    if (!m_waiting || neighbourWriting())
        return;
    const Change change = m_waiting->change;
    m_waiting.reset();
    if (form())
        form()->setWriting(false);
    send(change);
}

// The change made on the bytes as the meter holds them now; for a bit, only
// its own bit.
void clsSetting::send(const Change& change) {
    const std::optional<QByteArray> current = imageBytes();
    if (!current) {
        showCurrent();
        return;
    }
    if (!m_format.bitMode) {
        queueWrite(*current, change.bytes);
        return;
    }
    const values::ValueInput input = values::bitInput(*current, change.bit, m_format);
    if (input.accepted) {
        queueWrite(*current, input.bytes);
        return;
    }
    setMessage(input.refusal);
    showCurrent();
}

void clsSetting::releaseNeighbours() {
    for (const QPointer<clsSetting>& other : waitingNeighbours())
        if (other)
            other->resume();
}

void clsSetting::dropNeighbours(const QString& why) {
    for (const QPointer<clsSetting>& other : waitingNeighbours())
        if (other)
            other->drop(why);
}

// Never written from bytes the meter may no longer hold: the person decides
// again on what it now shows.
void clsSetting::drop(const QString& why) {
    m_waiting.reset();
    if (form())
        form()->setWriting(false);
    showCurrent();
    setMessage(QStringLiteral("Not written: ") + why);
}

// Written by the router in its next read cycle, never from here.
void clsSetting::queueWrite(const QByteArray& before, const QByteArray& after) {
    try {
        invoke(connection(), QStringLiteral("RegisterQueuedWrite"),
               {m_format.address, after, toFlag(m_format.ram), fromObject(this)});
    } catch (const orvo::Error& e) {
        setMessage(QStringLiteral("Cannot write: ") + e.description());
        return;
    }
    m_pending = PendingWrite{before, after};
    if (form()) {
        form()->setWriting(true);
        form()->txtValue()->setText(QStringLiteral("Writing…"));
    }
    setMessage(QStringLiteral("Writing…"));
}

void clsSetting::WriteIsDone(qint32& Address) {
    if (!m_pending || Address != m_format.address)
        return;
    const PendingWrite done = *m_pending;
    m_pending.reset();
    m_undo = done.before;
    m_readBack = done.after;
    audit(QStringLiteral("%1 %2 0x%3: %4 -> %5")
              .arg(addressName(), memoryName(m_format.ram))
              .arg(m_format.address, 4, 16, QLatin1Char('0'))
              .arg(QString::fromLatin1(values::hexBytes(done.before, ' ')),
                   QString::fromLatin1(values::hexBytes(done.after, ' '))) +
          QStringLiteral(" (%1 -> %2)")
              .arg(values::shownText(done.before, m_format),
                   values::shownText(done.after, m_format)));
    if (form()) {
        form()->setWriting(false);
        form()->cmdUndo()->setEnabled(true);
    }
    setMessage(QStringLiteral("Written; reading back…"));
    registerRead(0);
}

void clsSetting::WriteFailed(qint32& Address, const QString& Reason) {
    if (!m_pending || Address != m_format.address)
        return;
    const PendingWrite failed = *m_pending;
    m_pending.reset();
    audit(QStringLiteral("%1 %2 0x%3: writing %4 failed: %5")
              .arg(addressName(), memoryName(m_format.ram))
              .arg(m_format.address, 4, 16, QLatin1Char('0'))
              .arg(describe(failed.after), Reason));
    if (form()) {
        form()->setWriting(false);
        form()->cmdUndo()->setEnabled(m_undo.has_value());
    }
    showCurrent();
    // A write whose answer was lost may have been made: only a read tells,
    // and the changes waiting for these bytes go out once it has.
    if (Reason.startsWith(OutcomeUnknownPrefix)) {
        m_readBack = failed.after;
        setMessage(QStringLiteral("Write failed: ") + Reason + QStringLiteral("; reading back…"));
        registerRead(0);
        return;
    }
    setMessage(QStringLiteral("Write failed: ") + Reason);
    releaseNeighbours(); // nothing was written: the bytes are as last read
}

QString clsSetting::describe(const QByteArray& bytes) const {
    return QString::fromLatin1(values::hexBytes(bytes, ' ')) + QStringLiteral(" (") +
           values::shownText(bytes, m_format) + QLatin1Char(')');
}

// The main log is a host extension: a host without it gets no audit lines.
void clsSetting::audit(const QString& text) {
    try {
        callExtension(QStringLiteral("WriteLog"), {QStringLiteral("Stylus: ") + text});
    } catch (const orvo::Error&) {
        // A log that cannot be written does not undo the write.
    }
}

// The editor shows the value last read, or nothing before the first read.
void clsSetting::showCurrent() {
    if (!form())
        return;
    if (m_format.bitMode) {
        const QSignalBlocker quiet(form()->chkValue()); // showing is no write
        form()->chkValue()->setChecked(m_current && bitSet(*m_current));
        return;
    }
    form()->txtValue()->setText(m_current ? values::editText(*m_current, m_format) : QString());
}

void clsSetting::setMessage(const QString& text) {
    m_lineShowsHeld = false;
    if (form())
        form()->lblMessage()->setText(text);
}

void clsSetting::showHeld(const QString& text) {
    setMessage(text);
    m_lineShowsHeld = true;
}

void clsSetting::setLabel(const QString& text) {
    if (form())
        form()->lblValue()->setText(text);
}

// A write still to be read back leaves its neighbours' waiting changes
// without a known base: they go, said.
void clsSetting::ending() {
    if (inFlight())
        dropNeighbours(QStringLiteral("%1 was closed before its write was read back").arg(title()));
    m_waiting.reset();
    m_pending.reset();
    m_readBack.reset();
    m_variable = nullptr;
}

} // namespace stylus
