#include "tessel/value.h"

#include "platform/error.h"
#include "platform/gui/twips.h"
#include "platform/late_binding.h"
#include "tessel/conversions.h"
#include "tessel/frm_value.h"

#include <QLabel>
#include <QWidget>
#include <atomic>

namespace tessel {

using namespace orvo::platform;

namespace {

std::atomic<int> g_alive{0};

QVariant getVar(QObject* variable, const char* column) {
    return invoke(variable, QStringLiteral("getVar"), {QString::fromLatin1(column)});
}

// The widget behind a panel: the panel itself when it is one, else the
// window its handle names.
QWidget* panelWidget(QObject* panel) {
    if (!panel)
        throw orvo::Error(orvo::errnum::ObjectRequired, QStringLiteral("Tessel"),
                          QStringLiteral("Object required"));
    if (auto* widget = qobject_cast<QWidget*>(panel))
        return widget;
    const qint32 handle = toInt32(getProperty(fromObject(panel), QStringLiteral("hwnd")));
    QWidget* widget =
        handle ? QWidget::find(static_cast<WId>(static_cast<quint32>(handle))) : nullptr;
    if (!widget)
        throw orvo::Error(orvo::errnum::InvalidArgument, QStringLiteral("Tessel"),
                          QStringLiteral("Invalid window handle"));
    return widget;
}

} // namespace

clsValue::clsValue(QObject* parent) : QObject(parent), m_window(new frmValue) {
    m_window->setMainClass(this);
    ++g_alive;
}

clsValue::~clsValue() {
    delete m_window.data();
    --g_alive;
}

int clsValue::alive() {
    return g_alive;
}

short clsValue::setMeterSpec(QObject* o) {
    m_meter = o;
    const QVariant found = invoke(o, QStringLiteral("CheckCompatibility"), {m_addressName});
    QObject* variable = toObject(found);
    if (!variable)
        return FlagFalse;
    m_variable = variable;
    readVariable(variable);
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

void clsValue::readVariable(QObject* variable) {
    const QVariant v = fromObject(variable);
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
    m_format.bitMode = true;
    m_format.mask = toInt32(getVar(variable, "Mask"));
    m_format.text0 = toText(getVar(variable, "0String"));
    m_format.text1 = toText(getVar(variable, "1String"));
    m_update = toInt16(getVar(variable, "Update"));
}

void clsValue::registerRead() {
    invoke(m_connection.data(), QStringLiteral("RegisterRead"),
           {pageOf(m_address), toFlag(m_ram), fromObject(this), m_update});
}

void clsValue::PluginName(const QString& name) {
    if (m_window)
        m_window->freValue()->setTitle(name);
}

void clsValue::WindowHandler(QObject* handler) {
    m_windowHandler = handler;
    m_windowIndex = toInt16(invoke(handler, QStringLiteral("addMe"), {fromObject(this)}));
}

void clsValue::AddressType(const QString& type) {
    m_ram = type == QLatin1String("RAM");
}

QObject* clsValue::Frame() const {
    return m_window.data();
}

frmValue* clsValue::window() const {
    return m_window.data();
}

void clsValue::Draw(QObject* o) {
    QWidget* panel = panelWidget(o);
    if (!m_window)
        throw orvo::Error(orvo::errnum::ObjectRequired, QStringLiteral("Tessel"),
                          QStringLiteral("The window was unloaded"));
    // A child window without caption or border of its own.
    m_window->setParent(panel, Qt::Widget);
    m_window->setGeometry(twipsToPixels(m_x), twipsToPixels(m_y), twipsToPixels(m_width),
                          twipsToPixels(m_height));
    invoke(o, QStringLiteral("Refresh"));
    m_window->show();
}

void clsValue::Kill() {
    if (!m_window)
        return;
    m_window->hide();
    delete m_window.data();
}

void clsValue::UpdateValue(const QVariant& Pages) {
    UpdateValue(Pages, QVariant());
}

// The read cycle goes on whatever happens here: a value that cannot be
// shown says why in the label instead of raising to the router.
void clsValue::UpdateValue(const QVariant&, const QVariant&) {
    try {
        showValue();
    } catch (const orvo::Error& e) {
        setLabel(e.description());
    } catch (const std::exception& e) {
        setLabel(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        setLabel(QStringLiteral("Error"));
    }
}

void clsValue::showValue() {
    const QVariant result = invoke(m_connection.data(), QStringLiteral("getDataFromMeter"),
                                   {m_address, static_cast<qint16>(m_format.size), toFlag(m_ram)});
    if (toBool(getProperty(result, QStringLiteral("isErrorFlagged")))) {
        setLabel(QStringLiteral("-"));
        if (m_update == 0)
            registerRead(); // one more read
        return;
    }
    const QByteArray bytes = getProperty(result, QStringLiteral("data")).toByteArray();
    setLabel(valueText(bytes, m_format));
}

void clsValue::setLabel(const QString& text) {
    if (m_window)
        m_window->lblValue()->setText(text);
}

qint32 clsValue::CreateMask(quint8 Size) const {
    return createMask(Size);
}

// The host destroys the panel with the window right after this; the plug-in
// lets go of the host's objects and closes its window.
void clsValue::KillMe() {
    Kill();
    m_connection = nullptr;
    m_parent = nullptr;
    m_meter = nullptr;
    m_variable = nullptr;
    m_windowHandler = nullptr;
}

} // namespace tessel
