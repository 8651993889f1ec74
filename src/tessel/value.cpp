/*
 * Configures one value plug-in from the meter description and shows its variable. setMeterSpec
 * looks up the variable that matches the plug-in's address name, reads its address, size, sign and
 * memory type, then reads the display columns of its table and registers reads with the router.
 * After that, update is called with each read and writes the formatted text into the window's
 * label.
 */
#include "tessel/value.h"

#include "platform/late_binding.h"
#include "plugin_kit/router_reads.h"
#include "tessel/conversions.h"
#include "tessel/frm_value.h"

#include <QLabel>

namespace tessel {

using namespace orvo::platform;
namespace kit = orvo::plugin_kit;

namespace {

QVariant getVar(QObject* variable, const char* column) {
    // The variable's columns are fetched by calling its getVar member by name, with the column
    // name as the only argument.
    return invoke(variable, QStringLiteral("getVar"), {QString::fromLatin1(column)});
}

} // namespace

clsValue::clsValue(QObject* parent) : clsValue(new frmValue, parent) {}

clsValue::clsValue(frmValue* window, QObject* parent)
    : PluginContract(QStringLiteral("Tessel"), QStringLiteral("2009-02-24"), window,
                     window->freValue(), parent) {
    window->setMainClass(this);
}

frmValue* clsValue::form() const {
    return static_cast<frmValue*>(window());
}

short clsValue::setMeterSpec(QObject* o) {
    const QVariant found = compatibleVariable(o, addressName());
    QObject* variable = toObject(found);
    if (!variable)
        return FlagFalse;
    m_variable = variable;
    // The variable's properties are stored before the table is checked, so an unknown table still
    // leaves them set while setMeterSpec reports FlagFalse.
    readVariable(found);
    const QString table = toText(getProperty(found, QStringLiteral("TableName")));
    if (table == QLatin1String("EnabledFunctions"))
        readFunctionColumns(variable);
    else if (table == QLatin1String("EnabledBits"))
        readBitColumns(variable);
    else
        return FlagFalse;
    registerRead();
    return FlagTrue;
}

void clsValue::readVariable(const QVariant& v) {
    // Each conversion throws orvo::Error on a value that does not fit; for example, a Size of 300
    // overflows toByte.
    m_address = toInt32(getProperty(v, QStringLiteral("address")));
    m_format.size = toByte(getProperty(v, QStringLiteral("Size")));
    m_format.isSigned = toBool(getProperty(v, QStringLiteral("Signed")));
    m_ram = toBool(getProperty(v, QStringLiteral("RAM")));
}

void clsValue::readFunctionColumns(QObject* variable) {
    m_format.unit = toText(getVar(variable, "Unit"));
    m_format.hex = toBool(getVar(variable, "Hex"));
    m_update = toInt16(getVar(variable, "Update"));
    m_format.add = toInt32(getVar(variable, "Add"));
    m_format.mult = toInt32(getVar(variable, "Mult"));
    m_format.div = toInt32(getVar(variable, "Div"));
    m_format.bitMode = false;
}

void clsValue::readBitColumns(QObject* variable) {
    // Bit columns read no Unit, Hex or scaling, so those keep whatever values they held before.
    m_format.bitMode = true;
    m_format.mask = toInt32(getVar(variable, "Mask"));
    m_format.text0 = toText(getVar(variable, "0String"));
    m_format.text1 = toText(getVar(variable, "1String"));
    m_update = toInt16(getVar(variable, "Update"));
}

void clsValue::registerRead() {
    kit::registerReads(connection(), m_address, m_format.size, m_ram, this, m_update);
}

void clsValue::WindowHandler(QObject* handler) {
    m_windowHandler = handler;
    // The handler's addMe registers this plug-in and returns the index under which it is stored.
    m_windowIndex = toInt16(invoke(handler, QStringLiteral("addMe"), {fromObject(this)}));
}

void clsValue::AddressType(const QString& type) {
    // Only the exact text "RAM" selects RAM; any other type clears it.
    m_ram = type == QLatin1String("RAM");
}

void clsValue::update() {
    const kit::ImageRead read = kit::readImage(connection(), m_address, m_format.size, m_ram);
    if (read.failed) {
        setLabel(QStringLiteral("-"));
        if (m_update == 0)
            registerRead(); // one more read
        return;
    }
    setLabel(valueText(read.bytes, m_format));
}

void clsValue::setLabel(const QString& text) {
    // Does nothing when the plug-in has no window.
    if (form())
        form()->lblValue()->setText(text);
}

qint32 clsValue::CreateMask(quint8 Size) const {
    return createMask(Size);
}

void clsValue::ending() {
    m_variable = nullptr;
    m_windowHandler = nullptr;
}

} // namespace tessel
