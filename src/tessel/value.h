#pragma once

#include "plugin_kit/plugin_contract.h"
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
// identifier and calls every member by name; the members every plug-in
// shares are the kit's.
class clsValue : public orvo::plugin_kit::PluginContract {
    Q_OBJECT

public:
    explicit clsValue(QObject* parent = nullptr);

    Q_INVOKABLE short setMeterSpec(QObject* o);
    Q_INVOKABLE void WindowHandler(QObject* handler);
    Q_INVOKABLE QObject* WindowHandler() const { return m_windowHandler; }
    Q_INVOKABLE void WindowIndex(qint16 index) { m_windowIndex = index; }
    Q_INVOKABLE qint16 WindowIndex() const { return m_windowIndex; }
    Q_INVOKABLE void MemoryAddress(quint8) {}
    Q_INVOKABLE void AddressType(const QString& type);
    Q_INVOKABLE void Unit(const QString& unit) { m_format.unit = unit; }
    Q_INVOKABLE void Size(quint8 size) { m_format.size = size; }
    Q_INVOKABLE void Index(qint16 index) { m_index = index; }
    Q_INVOKABLE qint16 Index() const { return m_index; }
    Q_INVOKABLE void Kill() { closeWindow(); }
    Q_INVOKABLE qint32 CreateMask(quint8 Size) const;

private:
    clsValue(frmValue* window, QObject* parent);
    frmValue* form() const;
    void readVariable(const QVariant& variable);
    void readFunctionColumns(QObject* variable);
    void readBitColumns(QObject* variable);
    void registerRead();
    void update() override;
    void showFailure(const QString& text) override { setLabel(text); }
    void ending() override;
    void setLabel(const QString& text);

    QPointer<QObject> m_variable;
    bool m_ram = false;
    std::int32_t m_address = 0;
    std::int16_t m_update = 0;
    std::int16_t m_index = 0;
    QPointer<QObject> m_windowHandler;
    std::int16_t m_windowIndex = 0;
    ValueFormat m_format; // size, unit, hex, signed, scaling, bit mode and texts
};

} // namespace tessel
