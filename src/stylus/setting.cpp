#include "stylus/setting.h"

#include "platform/error.h"
#include "platform/late_binding.h"
#include "plugin_kit/plugin_panel.h"
#include "stylus/frm_setting.h"
#include "values/raw_value.h"
#include "values/value_input.h"
#include "values/value_text.h"

#include <QSignalBlocker>
#include <atomic>

namespace stylus {

using namespace orvo::platform;
namespace values = orvo::values;

namespace {

std::atomic<int> g_alive{0};

// Every setting of this library, so that one can see another's write to the
// same bytes. Plug-ins live on the window's thread only.
QList<QPointer<clsSetting>>& allSettings() {
    static QList<QPointer<clsSetting>> settings;
    return settings;
}

// How the host's reason begins when a write got no answer.
const QString OutcomeUnknown = QStringLiteral("Outcome unknown: ");

QString memoryName(bool ram) {
    return ram ? QStringLiteral("RAM") : QStringLiteral("EEPROM");
}

bool flagged(const QVariant& reply, const char* member) {
    return getProperty(reply, QString::fromLatin1(member)).toInt() != 0;
}

// Why the variable's bytes cannot be had from the router's image.
QString unreadable(const QVariant& reply) {
    if (flagged(reply, "NotAvailable"))
        return QStringLiteral("Not connected: nothing written");
    if (flagged(reply, "RangeError"))
        return QStringLiteral("The value lies outside the meter's memory: nothing written");
    return QStringLiteral("Cannot write: ") +
           getProperty(reply, QStringLiteral("errorString")).toString();
}

} // namespace

clsSetting::clsSetting(QObject* parent) : QObject(parent), m_window(new frmSetting) {
    connect(m_window, &frmSetting::writeRequested, this, &clsSetting::Write);
    connect(m_window, &frmSetting::undoRequested, this, &clsSetting::Undo);
    connect(m_window, &frmSetting::editCancelled, this, &clsSetting::CancelEdit);
    allSettings().append(this);
    ++g_alive;
}

clsSetting::~clsSetting() {
    allSettings().removeAll(this);
    allSettings().removeAll(nullptr);
    delete m_window.data();
    --g_alive;
}

int clsSetting::alive() {
    return g_alive;
}

short clsSetting::setMeterSpec(QObject* o) {
    m_meter = o;
    QObject* variable = toObject(invoke(o, QStringLiteral("CheckCompatibility"), {m_addressName}));
    if (!variable)
        return FlagFalse;
    const QString table = getProperty(fromObject(variable), QStringLiteral("TableName")).toString();
    if (table != QLatin1String("EnabledFunctions") && table != QLatin1String("EnabledBits"))
        return FlagFalse;
    m_variable = variable;
    // A row that cannot be written stays on its tab and says why.
    try {
        m_format = values::readVariableFormat(variable, m_addressName);
    } catch (const orvo::Error& e) {
        setMessage(e.description());
        return FlagTrue;
    }
    m_ready = true;
    if (m_window)
        m_window->setBitMode(m_format.bitMode);
    registerRead(m_format.update);
    if (!m_format.ram)
        invoke(m_parent.data(), QStringLiteral("AddToSaveList"), {fromObject(variable)});
    return FlagTrue;
}

void clsSetting::registerRead(std::int16_t update) {
    invoke(m_connection.data(), QStringLiteral("RegisterRead"),
           {pageOf(m_format.address), toFlag(m_format.ram), fromObject(this), update});
}

void clsSetting::PluginName(const QString& name) {
    if (m_window)
        m_window->freValue()->setTitle(name);
}

QObject* clsSetting::Frame() const {
    return m_window.data();
}

void clsSetting::Draw(QObject* o) {
    orvo::plugin_kit::showInPanel(m_window.data(), o, QRect(m_x, m_y, m_width, m_height),
                                  QStringLiteral("Stylus"));
}

void clsSetting::UpdateValue(const QVariant& Pages) {
    UpdateValue(Pages, QVariant());
}

// The read cycle goes on whatever happens here.
void clsSetting::UpdateValue(const QVariant&, const QVariant&) {
    try {
        showValue();
    } catch (const std::exception& e) {
        setMessage(QString::fromLocal8Bit(e.what()));
    }
}

void clsSetting::showValue() {
    if (!m_ready)
        return;
    const QVariant reply = invoke(m_connection.data(), QStringLiteral("getDataFromMeter"),
                                  {m_format.address, qint16(m_format.size), toFlag(m_format.ram)});
    if (flagged(reply, "isErrorFlagged")) {
        setLabel(QStringLiteral("-"));
        if (m_format.update == 0 || m_readBack)
            registerRead(0); // one more read
        return;
    }
    const QByteArray bytes = getProperty(reply, QStringLiteral("data")).toByteArray();
    if (bytes.size() != m_format.size)
        return;
    const bool changed = m_current != bytes;
    m_current = bytes;
    setLabel(values::shownText(bytes, m_format));
    if (m_readBack) {
        readBack(bytes);
        return;
    }
    if (m_pending)
        return;
    if (changed && m_lineShowsHeld)
        showHeld(QStringLiteral("Meter holds ") + values::shownText(bytes, m_format));
    if (m_window && !m_window->txtValue()->isModified())
        showCurrent();
}

void clsSetting::readBack(const QByteArray& bytes) {
    const QByteArray written = *m_readBack;
    m_readBack.reset();
    showCurrent();
    if (sameBits(bytes, written)) {
        showHeld(QStringLiteral("Meter holds ") + values::shownText(bytes, m_format));
        return;
    }
    showHeld(QStringLiteral("meter kept ") + values::shownText(bytes, m_format));
    audit(QStringLiteral("%1 %2 0x%3 read back %4, not %5")
              .arg(m_addressName, memoryName(m_format.ram))
              .arg(m_format.address, 4, 16, QLatin1Char('0'))
              .arg(describe(bytes), describe(written)));
}

// The variable's bytes in the router's image, the base of every write.
std::optional<QByteArray> clsSetting::imageBytes() {
    if (!m_connection) {
        setMessage(QStringLiteral("Not connected: nothing written"));
        return std::nullopt;
    }
    // Before the first read the image holds zeros, not the meter's bytes: a
    // bit written then would clear the others.
    if (!m_current) {
        setMessage(QStringLiteral("Not read from the meter yet: nothing written"));
        return std::nullopt;
    }
    const QVariant reply = invoke(m_connection.data(), QStringLiteral("getDataFromMeter"),
                                  {m_format.address, qint16(m_format.size), toFlag(m_format.ram)});
    const QByteArray bytes = getProperty(reply, QStringLiteral("data")).toByteArray();
    if (flagged(reply, "isErrorFlagged") || bytes.size() != m_format.size) {
        setMessage(unreadable(reply));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> clsSetting::inputBytes(const QByteArray& current) {
    const values::ValueInput input =
        m_format.bitMode ? values::bitInput(current, m_window->chkValue()->isChecked(), m_format)
                         : values::parseInput(m_window->txtValue()->text(), m_format);
    if (input.accepted)
        return input.bytes;
    setMessage(input.refusal);
    if (!input.nearest.isEmpty()) {
        m_window->txtValue()->setText(input.nearest); // Enter again writes it
        m_window->txtValue()->setModified(true);
    }
    if (m_format.bitMode)
        showCurrent();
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

const clsSetting* clsSetting::neighbourWriting() const {
    for (const QPointer<clsSetting>& other : allSettings())
        if (other && other != this && other->awaitingMeter() && overlaps(*other))
            return other;
    return nullptr;
}

// The bytes a write starts from: the meter's as last read. While another
// setting's write to the same bytes is not read back yet, those are not
// known, and a write made from them would undo the other one.
std::optional<QByteArray> clsSetting::writeBase() {
    if (const clsSetting* other = neighbourWriting()) {
        const QString name =
            other->m_window ? other->m_window->freValue()->title() : other->m_addressName;
        setMessage(QStringLiteral("%1 is being written to the same memory: try again once it "
                                  "is done")
                       .arg(name));
        return std::nullopt;
    }
    return imageBytes();
}

void clsSetting::Write() {
    if (!m_ready || m_pending || !m_window)
        return;
    const std::optional<QByteArray> current = writeBase();
    if (!current) {
        showCurrent();
        return;
    }
    if (const std::optional<QByteArray> bytes = inputBytes(*current))
        queueWrite(*current, *bytes);
}

// An undo writes back what was there before the last write; for a bit, only
// that bit, into the word as the meter holds it now.
void clsSetting::Undo() {
    if (!m_ready || m_pending || !m_undo)
        return;
    const std::optional<QByteArray> current = writeBase();
    if (!current)
        return;
    if (!m_format.bitMode) {
        queueWrite(*current, *m_undo);
        return;
    }
    const values::ValueInput input = values::bitInput(*current, bitSet(*m_undo), m_format);
    if (input.accepted)
        queueWrite(*current, input.bytes);
    else
        setMessage(input.refusal);
}

void clsSetting::CancelEdit() {
    if (m_pending)
        return;
    showCurrent();
    setMessage(QString());
}

// Written by the router in its next read cycle, never from here.
void clsSetting::queueWrite(const QByteArray& before, const QByteArray& after) {
    try {
        invoke(m_connection.data(), QStringLiteral("RegisterQueuedWrite"),
               {m_format.address, after, toFlag(m_format.ram), fromObject(this)});
    } catch (const orvo::Error& e) {
        setMessage(QStringLiteral("Cannot write: ") + e.description());
        return;
    }
    m_pending = PendingWrite{before, after};
    if (m_window) {
        m_window->setWriting(true);
        m_window->txtValue()->setText(QStringLiteral("Writing…"));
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
              .arg(m_addressName, memoryName(m_format.ram))
              .arg(m_format.address, 4, 16, QLatin1Char('0'))
              .arg(QString::fromLatin1(values::hexBytes(done.before, ' ')),
                   QString::fromLatin1(values::hexBytes(done.after, ' '))) +
          QStringLiteral(" (%1 -> %2)")
              .arg(values::shownText(done.before, m_format),
                   values::shownText(done.after, m_format)));
    if (m_window) {
        m_window->setWriting(false);
        m_window->cmdUndo()->setEnabled(true);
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
              .arg(m_addressName, memoryName(m_format.ram))
              .arg(m_format.address, 4, 16, QLatin1Char('0'))
              .arg(describe(failed.after), Reason));
    if (m_window) {
        m_window->setWriting(false);
        m_window->cmdUndo()->setEnabled(m_undo.has_value());
    }
    showCurrent();
    // A write whose answer was lost may have been made: only a read tells.
    if (Reason.startsWith(OutcomeUnknown)) {
        m_readBack = failed.after;
        setMessage(QStringLiteral("Write failed: ") + Reason + QStringLiteral("; reading back…"));
        registerRead(0);
        return;
    }
    setMessage(QStringLiteral("Write failed: ") + Reason);
}

QString clsSetting::describe(const QByteArray& bytes) const {
    return QString::fromLatin1(values::hexBytes(bytes, ' ')) + QStringLiteral(" (") +
           values::shownText(bytes, m_format) + QLatin1Char(')');
}

// The main log is a host extension: a host without it gets no audit lines.
void clsSetting::audit(const QString& text) {
    const QVariant parent = fromObject(m_parent.data());
    if (!m_parent || !hasMember(parent, QStringLiteral("WriteLog")))
        return;
    try {
        invoke(parent, QStringLiteral("WriteLog"), {QStringLiteral("Stylus: ") + text});
    } catch (const orvo::Error&) {
        // A log that cannot be written does not undo the write.
    }
}

// The editor shows the value last read, or nothing before the first read.
void clsSetting::showCurrent() {
    if (!m_window)
        return;
    if (m_format.bitMode) {
        const QSignalBlocker quiet(m_window->chkValue()); // showing is no write
        m_window->chkValue()->setChecked(m_current && bitSet(*m_current));
        return;
    }
    m_window->txtValue()->setText(m_current ? values::editText(*m_current, m_format) : QString());
}

void clsSetting::setMessage(const QString& text) {
    m_lineShowsHeld = false;
    if (m_window)
        m_window->lblMessage()->setText(text);
}

void clsSetting::showHeld(const QString& text) {
    setMessage(text);
    m_lineShowsHeld = true;
}

void clsSetting::setLabel(const QString& text) {
    if (m_window)
        m_window->lblValue()->setText(text);
}

// The host destroys the panel with the window right after this.
void clsSetting::KillMe() {
    delete m_window.data();
    m_pending.reset();
    m_readBack.reset();
    m_connection = nullptr;
    m_parent = nullptr;
    m_meter = nullptr;
    m_variable = nullptr;
}

} // namespace stylus
