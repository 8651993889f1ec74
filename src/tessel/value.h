#pragma once

#include "tessel/value_format.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tessel {

class frmValue;

// The value plug-in: shows one named memory-map variable of the connected
// meter in its own window, as a scaled number with its unit, as hexadecimal
// bytes or as one of two bit texts. The host creates it by its program
// identifier and calls every member by name.
class clsValue : public QObject {
    Q_OBJECT

public:
    explicit clsValue(QObject* parent = nullptr);
    ~clsValue() override;

    Q_INVOKABLE short setMeterSpec(QObject* o);
    Q_INVOKABLE QObject* Connection() const { return m_connection; }
    Q_INVOKABLE void Connection(QObject* router) { m_connection = router; }
    Q_INVOKABLE void TabName(const QString& name) { m_tabName = name; }
    Q_INVOKABLE void AddressName(const QString& name) { m_addressName = name; }
    Q_INVOKABLE void PluginName(const QString& name);
    Q_INVOKABLE void X(qint32 x) { m_x = x; }
    Q_INVOKABLE void Y(qint32 y) { m_y = y; }
    Q_INVOKABLE void Height(qint32 height) { m_height = height; }
    Q_INVOKABLE void Width(qint32 width) { m_width = width; }
    Q_INVOKABLE void WindowHandler(QObject* handler);
    Q_INVOKABLE QObject* WindowHandler() const { return m_windowHandler; }
    Q_INVOKABLE void WindowIndex(qint16 index) { m_windowIndex = index; }
    Q_INVOKABLE qint16 WindowIndex() const { return m_windowIndex; }
    Q_INVOKABLE void MemoryAddress(quint8) {}
    Q_INVOKABLE void AddressType(const QString& type);
    Q_INVOKABLE QString TabName() const { return m_tabName; }
    Q_INVOKABLE void Unit(const QString& unit) { m_format.unit = unit; }
    Q_INVOKABLE void Size(quint8 size) { m_format.size = size; }
    Q_INVOKABLE QObject* Frame() const;
    Q_INVOKABLE void Draw(QObject* o);
    Q_INVOKABLE void Parent(QObject* parent) { m_parent = parent; }
    Q_INVOKABLE QObject* Parent() const { return m_parent; }
    Q_INVOKABLE void Index(qint16 index) { m_index = index; }
    Q_INVOKABLE qint16 Index() const { return m_index; }
    Q_INVOKABLE void Kill();
    Q_INVOKABLE void UpdateValue(const QVariant& Pages);
    Q_INVOKABLE void UpdateValue(const QVariant& Pages, const QVariant& Override);
    Q_INVOKABLE qint32 CreateMask(quint8 Size) const;
    Q_INVOKABLE void KillMe();
    Q_INVOKABLE QString VersionName() const { return QStringLiteral("Tessel"); }
    Q_INVOKABLE QString VersionId() const { return QStringLiteral("2009-02-24"); }

    // Not part of the contract: what the plug-in holds, for its tests.
    frmValue* window() const;
    bool isRam() const { return m_ram; }
    std::int32_t address() const { return m_address; }
    std::int16_t update() const { return m_update; }
    const ValueFormat& format() const { return m_format; }

    // Number of live objects, for DllCanUnloadNow.
    static int alive();

private:
    static std::int32_t pageOf(std::int32_t address) { return (address - address % 16) / 16; }
    void readVariable(QObject* variable);
    void readFunctionColumns(QObject* variable);
    void readBitColumns(QObject* variable);
    void registerRead();
    void showValue();
    void setLabel(const QString& text);

    QPointer<QObject> m_variable;
    QPointer<frmValue> m_window;
    QPointer<QObject> m_connection;
    QPointer<QObject> m_parent;
    bool m_ram = false;
    QString m_addressName;
    std::int32_t m_address = 0;
    std::int16_t m_update = 0;
    std::int16_t m_index = 0;
    QPointer<QObject> m_meter;
    QString m_tabName;
    QPointer<QObject> m_windowHandler;
    std::int16_t m_windowIndex = 0;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_height = 0;
    std::int32_t m_width = 0;
    ValueFormat m_format; // size, unit, hex, signed, scaling, bit mode and texts
};

} // namespace tessel
