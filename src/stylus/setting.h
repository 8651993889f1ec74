#pragma once

#include "stylus/frm_setting.h"
#include "values/variable_format.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace stylus {

// The setting plug-in: shows one named memory-map variable like the value
// plug-in and lets the user change it. A change is queued with the router,
// read back once written, recorded in the main log through the handler, and
// can be undone. EEPROM variables are handed to the handler's save list.
class clsSetting : public QObject {
    Q_OBJECT

public:
    explicit clsSetting(QObject* parent = nullptr);
    ~clsSetting() override;

    // The plug-in contract.
    Q_INVOKABLE short setMeterSpec(QObject* o);
    Q_INVOKABLE QObject* Connection() const { return m_connection; }
    Q_INVOKABLE void Connection(QObject* router) { m_connection = router; }
    Q_INVOKABLE void TabName(const QString& name) { m_tabName = name; }
    Q_INVOKABLE QString TabName() const { return m_tabName; }
    Q_INVOKABLE void AddressName(const QString& name) { m_addressName = name; }
    Q_INVOKABLE void PluginName(const QString& name);
    Q_INVOKABLE void X(qint32 x) { m_x = x; }
    Q_INVOKABLE void Y(qint32 y) { m_y = y; }
    Q_INVOKABLE void Height(qint32 height) { m_height = height; }
    Q_INVOKABLE void Width(qint32 width) { m_width = width; }
    Q_INVOKABLE void Parent(QObject* parent) { m_parent = parent; }
    Q_INVOKABLE QObject* Parent() const { return m_parent; }
    Q_INVOKABLE QObject* Frame() const;
    Q_INVOKABLE void Draw(QObject* o);
    Q_INVOKABLE void UpdateValue(const QVariant& Pages);
    Q_INVOKABLE void UpdateValue(const QVariant& Pages, const QVariant& Override);
    Q_INVOKABLE void WriteIsDone(qint32& Address);
    // Told by the router when it gave a queued write up.
    Q_INVOKABLE void WriteFailed(qint32& Address, const QString& Reason);
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE QString VersionName() const { return QStringLiteral("Stylus"); }
    Q_INVOKABLE QString VersionId() const { return QStringLiteral("2026-12-13"); }

    // The user's actions, as the window's controls start them.
    Q_INVOKABLE void Write();
    Q_INVOKABLE void Undo();
    Q_INVOKABLE void CancelEdit();

    // Not part of the contract: what the plug-in holds, for its tests.
    frmSetting* window() const { return m_window.data(); }
    const orvo::values::VariableFormat& format() const { return m_format; }
    bool writing() const { return m_pending.has_value(); }

    // Number of live objects, for DllCanUnloadNow.
    static int alive();

private:
    struct PendingWrite {
        QByteArray before;
        QByteArray after;
    };

    static std::int32_t pageOf(std::int32_t address) { return address / 16; }
    bool bitSet(const QByteArray& bytes) const;
    bool sameBits(const QByteArray& a, const QByteArray& b) const;
    const clsSetting* neighbourWriting() const;
    bool overlaps(const clsSetting& other) const;
    bool awaitingMeter() const { return m_pending || m_readBack; }
    std::optional<QByteArray> writeBase();
    void registerRead(std::int16_t update);
    void showValue();
    void readBack(const QByteArray& bytes);
    std::optional<QByteArray> imageBytes();
    std::optional<QByteArray> inputBytes(const QByteArray& current);
    void queueWrite(const QByteArray& before, const QByteArray& after);
    void audit(const QString& text);
    QString describe(const QByteArray& bytes) const;
    void showCurrent();
    void setMessage(const QString& text);
    void showHeld(const QString& text);
    void setLabel(const QString& text);

    QPointer<frmSetting> m_window;
    QPointer<QObject> m_connection;
    QPointer<QObject> m_parent;
    QPointer<QObject> m_meter;
    QPointer<QObject> m_variable;
    QString m_tabName;
    QString m_addressName;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_height = 0;
    std::int32_t m_width = 0;
    orvo::values::VariableFormat m_format;
    bool m_ready = false;                  // setMeterSpec found a usable variable
    std::optional<QByteArray> m_current;   // the bytes last read
    std::optional<PendingWrite> m_pending; // queued, not yet done
    std::optional<QByteArray> m_readBack;  // written, waiting to be read back
    std::optional<QByteArray> m_undo;      // the bytes before the last write
    // The line under the value says what the meter holds: it follows every
    // later read, whoever changed the bytes (an upload, another setting).
    bool m_lineShowsHeld = false;
};

} // namespace stylus
