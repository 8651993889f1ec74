#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

namespace orvo {

// The result of every meter request. A value type: plug-ins read its members
// by name (`data`, `isErrorFlagged`), so it is a gadget with flag properties
// as -1 / 0. A new reply has every flag false and no data.
class PontisReply {
    Q_GADGET
    Q_PROPERTY(QByteArray data READ data WRITE setData)
    Q_PROPERTY(short isErrorFlagged READ isErrorFlaggedFlag)
    Q_PROPERTY(QString errorString READ errorString)
    Q_PROPERTY(QString DebugString READ DebugString)
    Q_PROPERTY(short TimeOutError READ timeOutErrorFlag)
    Q_PROPERTY(short RepeatRequest READ repeatRequestFlag)
    Q_PROPERTY(short MeterSilent READ meterSilentFlag)
    Q_PROPERTY(short InterfaceLost READ interfaceLostFlag)
    Q_PROPERTY(short LinkDown READ linkDownFlag)
    Q_PROPERTY(short RangeError READ rangeErrorFlag)
    Q_PROPERTY(short NotAvailable READ notAvailableFlag)
    Q_PROPERTY(short Busy READ busyFlag)

public:
    enum Flag : unsigned {
        Failed = 1u << 0, // any failure of the link or the meter
        TimeOut = 1u << 1,
        Repeat = 1u << 2,
        Silent = 1u << 3,
        Lost = 1u << 4,
        Down = 1u << 5,
        Range = 1u << 6,
        Unavailable = 1u << 7,
        BusyFlag = 1u << 8,
        // The request went out and no answer could be read: the meter may
        // have done what it asked. Only the link sets it; not part of the
        // members plug-ins read.
        Unanswered = 1u << 9,
    };

    // A failed reply with the given flags and texts.
    static PontisReply failure(unsigned flags, const QString& errorString,
                               const QString& debugString = QString());

    const QByteArray& data() const { return m_data; }
    void setData(const QByteArray& data) { m_data = data; }

    // Any flag makes the reply flagged; a repeat request is flagged too, so
    // that a caller's retry loop goes round again.
    bool isErrorFlagged() const { return m_flags != 0; }
    bool has(Flag flag) const { return (m_flags & flag) != 0; }
    unsigned flags() const { return m_flags; }
    void set(Flag flag) { m_flags |= flag; }

    const QString& errorString() const { return m_errorString; }
    const QString& DebugString() const { return m_debugString; }
    void setErrorString(const QString& text) { m_errorString = text; }
    void setDebugString(const QString& text) { m_debugString = text; }

    bool TimeOutError() const { return has(TimeOut); }
    bool RepeatRequest() const { return has(Repeat); }
    bool MeterSilent() const { return has(Silent); }
    bool InterfaceLost() const { return has(Lost); }
    bool LinkDown() const { return has(Down); }
    bool RangeError() const { return has(Range); }
    bool NotAvailable() const { return has(Unavailable); }
    bool Busy() const { return has(BusyFlag); }
    bool NoAnswer() const { return has(Unanswered); }

    void setRangeError() { set(Range); }
    void setNotAvailable() { set(Unavailable); }
    void setBusy() { set(BusyFlag); }

private:
    static short flag(bool on) { return on ? -1 : 0; }
    short isErrorFlaggedFlag() const { return flag(isErrorFlagged()); }
    short timeOutErrorFlag() const { return flag(TimeOutError()); }
    short repeatRequestFlag() const { return flag(RepeatRequest()); }
    short meterSilentFlag() const { return flag(MeterSilent()); }
    short interfaceLostFlag() const { return flag(InterfaceLost()); }
    short linkDownFlag() const { return flag(LinkDown()); }
    short rangeErrorFlag() const { return flag(RangeError()); }
    short notAvailableFlag() const { return flag(NotAvailable()); }
    short busyFlag() const { return flag(Busy()); }

    QByteArray m_data;
    unsigned m_flags = 0;
    QString m_errorString;
    QString m_debugString;
};

} // namespace orvo

Q_DECLARE_METATYPE(orvo::PontisReply)
