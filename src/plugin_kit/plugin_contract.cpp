#include "plugin_kit/plugin_contract.h"

#include "platform/error.h"
#include "platform/late_binding.h"
#include "plugin_kit/plugin_panel.h"

#include <QGroupBox>
#include <QWidget>
#include <atomic>

namespace orvo::plugin_kit {

using namespace orvo::platform;

namespace {

// One count per library: each plug-in library links its own copy of the kit.
std::atomic<int> g_alive{0};

} // namespace

PluginContract::PluginContract(QString versionName, QString versionId, QWidget* window,
                               QGroupBox* caption, QObject* parent)
    : QObject(parent), m_window(window), m_caption(caption), m_versionName(std::move(versionName)),
      m_versionId(std::move(versionId)) {
    ++g_alive;
}

PluginContract::~PluginContract() {
    delete m_window.data();
    --g_alive;
}

int PluginContract::alive() {
    return g_alive;
}

void PluginContract::PluginName(const QString& name) {
    if (m_caption)
        m_caption->setTitle(name);
}

QObject* PluginContract::Frame() const {
    return m_window.data();
}

QWidget* PluginContract::window() const {
    return m_window.data();
}

void PluginContract::Draw(QObject* o) {
    showInPanel(m_window.data(), o, m_place, m_versionName);
}

void PluginContract::UpdateValue(const QVariant& Pages) {
    UpdateValue(Pages, QVariant());
}

// The read cycle goes on whatever happens here: a value that cannot be shown
// says why in the window instead of raising to the router.
void PluginContract::UpdateValue(const QVariant&, const QVariant&) {
    try {
        update();
    } catch (const orvo::Error& e) {
        showFailure(e.description());
    } catch (const std::exception& e) {
        showFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showFailure(QStringLiteral("Error"));
    }
}

// The host destroys the panel with the window right after this; the plug-in
// lets go of the host's objects and closes its window.
void PluginContract::KillMe() {
    ending();
    closeWindow();
    m_connection = nullptr;
    m_parent = nullptr;
    m_meter = nullptr;
}

void PluginContract::closeWindow() {
    if (!m_window)
        return;
    m_window->hide();
    delete m_window.data();
}

QVariant PluginContract::compatibleVariable(QObject* meter, const QString& name) {
    m_meter = meter;
    return invoke(meter, QStringLiteral("CheckCompatibility"), {name});
}

std::optional<QVariant> PluginContract::callExtension(const QString& member,
                                                      QVariantList args) const {
    const QVariant parent = fromObject(m_parent.data());
    if (!m_parent || !hasMember(parent, member))
        return std::nullopt;
    return invoke(parent, member, args);
}

} // namespace orvo::plugin_kit
