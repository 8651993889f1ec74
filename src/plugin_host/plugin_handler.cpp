/*
 * Runs a plug-in session in steps. setMeter loads a definition file into a meter object the
 * handler owns. loadPlugins reads the plug-in list and, for each block, creates its component,
 * sets its properties, lets it accept or replace the meter through setMeterSpec, and draws it on a
 * tab panel. KillMe ends every plug-in and deletes the tab form. Calls into plug-ins and the main
 * class go by name through late binding, and m_busy keeps loading and ending from nesting.
 */
#include "plugin_host/plugin_handler.h"

#include "meter_description/defintion_file_loader.h"
#include "meter_description/meter.h"
#include "platform/components.h"
#include "platform/error.h"
#include "platform/gui/twips.h"
#include "platform/late_binding.h"
#include "platform/message_box.h"
#include "plugin_host/frm_tabs.h"
#include "plugin_host/int16_text.h"
#include "plugin_host/plugin_list_file.h"
#include "plugin_host/tab_panel.h"

#include <QDir>
#include <QTabBar>
#include <limits>

namespace orvo {

using namespace platform;

namespace {

// Panel placement in twips: the panel starts 500 twips below the strip's top and is 100 twips
// narrower than the strip.
constexpr int PanelTopTwips = 500;
constexpr int PanelMarginTwips = 100;

// Every error raised here names clsPluginHandler as its source.
[[noreturn]] void raise(int number, const QString& text) {
    throw Error(number, QStringLiteral("clsPluginHandler"), text);
}

// A member declared to return a QVariant can arrive wrapped in one more.
QVariant plain(QVariant value) {
    // A loop rather than one step, so any depth of wrapping comes out plain.
    while (value.metaType().id() == QMetaType::QVariant) {
        // Copied out before the assignment, since constData points into value itself.
        QVariant inner = *static_cast<const QVariant*>(value.constData());
        value = std::move(inner);
    }
    return value;
}

QString textOf(QObject* plugin, const char* member) {
    // Reads a plug-in property by name and returns it as text; a value with no text form gives
    // whatever toString makes of it.
    return plain(getProperty(fromObject(plugin), QString::fromLatin1(member))).toString();
}

// Loading and ending plug-ins do not nest: a plug-in that asks for either
// while the handler is busy with them gets an error.
class BusyGuard {
public:
    // Raises before setting the flag, so a refused guard leaves the outer guard's flag as it was;
    // a constructor that throws runs no destructor.
    explicit BusyGuard(bool& busy) : m_busy(busy) {
        if (m_busy)
            raise(errnum::InvalidArgument,
                  QStringLiteral("The plug-ins are being loaded or ended"));
        m_busy = true;
    }
    // Clears the flag even when the guarded loop throws.
    ~BusyGuard() { m_busy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_busy;
};

} // namespace

clsPluginHandler::clsPluginHandler(QObject* parent) : QObject(parent) {}

clsPluginHandler::~clsPluginHandler() = default;

void clsPluginHandler::ZAVPluginFile(const QString& path) {
    // Backslashes become slashes; the path is copied first because replace works in place.
    m_zavPluginFile = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QList<QObject*> clsPluginHandler::plugins() const {
    QList<QObject*> list;
    for (const auto& plugin : m_plugins)
        list.append(plugin.get());
    return list;
}

void clsPluginHandler::KillMeterSpec() {
    // Only the meter setMeter built is destroyed; a meter a plug-in handed back is forgotten, not
    // deleted.
    m_meter = nullptr;
    m_ownMeter.reset();
}

QObject* clsPluginHandler::setMeter(const QString& MeterName, const QString& StandardMeterName) {
    clsDefintionFileLoader loader;
    loader.setFileName(MeterName);
    loader.setStdFileName(StandardMeterName);
    loader.setQuiet(true);
    loader.LoadFile();
    // No meter is described by a file that could not be read: the caller
    // says why, once.
    loader.raiseFailure();
    // The meter gets the host objects before adoption, so it is complete when m_meter first points
    // at it.
    auto meter = std::make_unique<clsMeter>();
    meter->setDefinitionFile(loader.definitionFile());
    meter->setMainClass(m_mainClass);
    meter->setConnectionRouter(m_router);
    meter->setPluginHandler(this);
    // Adoption replaces, and so destroys, any meter built earlier.
    adoptMeter(std::move(meter));
    return m_meter;
}

void clsPluginHandler::adoptMeter(std::unique_ptr<QObject> meter) {
    m_ownMeter = std::move(meter);
    m_meter = m_ownMeter.get();
}

void clsPluginHandler::loadPlugins() {
    // Checked here because the guard covers only the creation loop; a plug-in that calls
    // loadPlugins while it is being created is refused before any state is reset.
    if (m_busy)
        raise(errnum::InvalidArgument, QStringLiteral("The plug-ins are being loaded or ended"));
    // The version lists start with one empty entry, which the first recorded plug-in fills instead
    // of appending (see recordVersion).
    m_versionIds = QStringList{QString()};
    m_versionNames = QStringList{QString()};
    // Destroys any plug-ins left from an earlier load; only KillMe tells plug-ins KillMe before
    // they are deleted.
    m_plugins.clear();
    m_pluginCount = 0;
    const std::optional<QList<PluginListLine>> lines = ReadPluginList();
    // ReadPluginList has already shown the fatal message when the list cannot be read.
    if (!lines)
        return;
    // Both a corrupt list and a list the rules refuse end the program through fatal, before any
    // plug-in is created.
    if (isPluginListCorrupt(*lines))
        return fatal(corruptPluginListMessage());
    const QList<PluginListBlock> blocks = pluginListBlocks(*lines);
    if (const QString refusal = pluginListRefusal(blocks); !refusal.isEmpty())
        return fatal(unreadablePluginListMessage(m_pluginListPath, refusal));
    // Failures are collected for this load so that one message after creation reports them all.
    m_notCreated.clear();
    {
        // The guard covers only creation, so UpdateTabs and the report below run with m_busy
        // cleared.
        const BusyGuard busy(m_busy);
        for (const PluginListBlock& block : blocks)
            CreatePlugin(block);
    }
    // An empty result is only logged, not fatal; the program goes on without plug-ins.
    if (m_plugins.empty())
        WriteLog(QStringLiteral("The plug-in list %1 yields no plug-in")
                     .arg(QDir::toNativeSeparators(m_pluginListPath)));
    // Shows the selected tab's panel once every plug-in is placed.
    UpdateTabs();
    // Last: the message box runs an event loop, and nothing here may follow it.
    reportNotCreated();
}

std::optional<QList<PluginListLine>> clsPluginHandler::ReadPluginList() {
    // readPluginListFiles gets both the path set by ZAVPluginFile and the default path; read.path
    // names the file it settled on, which later messages use.
    const PluginListRead read = readPluginListFiles(m_zavPluginFile, defaultPluginListPath());
    if (!read.ok) {
        fatal(unreadablePluginListMessage(read.path, read.reason));
        return std::nullopt;
    }
    m_pluginListPath = read.path;
    return storedPluginListLines(read.bytes);
}

// The program closes after these; nothing of the handler is touched after
// KillApplication, which may release it.
void clsPluginHandler::fatal(const QString& message) {
    // The message comes before KillApplication, while the handler still exists.
    showMessage(message, defaultMessageTitle(), MessageButtons::Ok);
    // A local copy, so the call's target is not read from the handler.
    QPointer<QObject> mainClass = m_mainClass;
    try {
        invoke(mainClass.data(), QStringLiteral("KillApplication"));
    } catch (...) {
        // Without a main class there is nothing left to close.
    }
}

// Any error ends the creation of this plug-in; what was done stays. A plug-in
// that cannot be created at all (components.reg names no library, a missing
// one, or one that is no plug-in) is told afterwards: a tab that silently
// stays empty leaves a person guessing.
void clsPluginHandler::CreatePlugin(const PluginListBlock& block) {
    // The File tag is the program identifier that createObject looks up.
    const QString progId = GetTagValue(block, plugintag::File);
    std::unique_ptr<QObject> created;
    try {
        // created owns the object from the start, so an error before push_back deletes it.
        created.reset(createObject(progId));
    } catch (const Error& e) {
        // A block that names no component is no plug-in entry to report.
        if (!progId.trimmed().isEmpty())
            m_notCreated.append(QStringLiteral("%1: %2").arg(progId, e.description()));
        return;
    } catch (...) {
        // Any other exception from creation drops the block without a report.
        return;
    }
    try {
        // A null result with no error is skipped silently.
        if (!created)
            return;
        // The count is a qint16, so when 32767 plug-ins are already counted the next one raises
        // Overflow and is deleted with created.
        if (m_pluginCount == std::numeric_limits<qint16>::max())
            raise(errnum::Overflow, QStringLiteral("Overflow"));
        // From here the list owns the plug-in: a later step that throws leaves it listed and
        // counted.
        m_plugins.push_back(std::move(created));
        ++m_pluginCount;
        QObject* plugin = m_plugins.back().get();
        configurePlugin(plugin, block);
        // The version is recorded before setMeterSpec, so a plug-in refused there still has its
        // version listed.
        recordVersion(plugin);
        // A false answer from setMeterSpec drops the plug-in: it is removed, told KillMe and
        // deleted.
        if (!qualifyPlugin(plugin))
            return dropLastPlugin();
        placePlugin(plugin);
    } catch (...) {
    }
}

void clsPluginHandler::reportNotCreated() {
    if (m_notCreated.isEmpty())
        return;
    for (const QString& failure : std::as_const(m_notCreated))
        WriteLog(QStringLiteral("Couldn't create plug-in ") + failure);
    // At most ten failures are shown in the box, all of them having been logged first; for
    // example, 13 failures show ten lines and "and 3 more (see the log)".
    constexpr qsizetype Shown = 10;
    QStringList lines = m_notCreated.first(std::min(Shown, m_notCreated.size()));
    if (m_notCreated.size() > Shown)
        lines << QStringLiteral("and %1 more (see the log)").arg(m_notCreated.size() - Shown);
    // Cleared before the box is shown, so the list is empty by the time its event loop runs.
    m_notCreated.clear();
    showMessage(QStringLiteral("Some plug-ins could not be created; the program goes on "
                               "without them.\n") +
                    lines.join(QLatin1Char('\n')),
                defaultMessageTitle(), MessageButtons::Ok);
}

void clsPluginHandler::configurePlugin(QObject* plugin, const PluginListBlock& block) {
    using namespace plugintag;
    // Properties are set by name; an error from any set ends configurePlugin there.
    const auto put = [plugin](const char* member, const QVariant& value) {
        platform::setProperty(plugin, QString::fromLatin1(member), value);
    };
    // Each position is converted right before it is handed over, so that a
    // bad one ends the configuration there.
    const auto position = [&block](qint16 tag) {
        // For example, X "120.5" gives 120 and " 99 " gives 99.
        return QVariant::fromValue(int16FromText(GetTagValue(block, tag)));
    };
    // The router and the names are set before any position is converted, and Parent last, so a bad
    // position leaves Parent unset.
    put("Connection", fromObject(m_router));
    put("TabName", GetTagValue(block, Tab));
    put("PluginName", GetTagValue(block, Name));
    put("AddressName", GetTagValue(block, AddressName));
    put("X", position(XCoord));
    put("Y", position(YCoord));
    put("Width", position(Width));
    put("Height", position(Height));
    put("Parent", fromObject(this));
}

void clsPluginHandler::recordVersion(QObject* plugin) {
    // A version name already listed adds nothing. The starting empty entry counts as listed, so a
    // plug-in with an empty version name adds nothing either.
    if (IsVersionListed(textOf(plugin, "VersionName")))
        return;
    // A slot is appended only once the first id is set; until then the last slot is overwritten.
    // For example, versions A then B turn [""] into ["A"], then into ["A","B"].
    if (!m_versionIds.front().isEmpty()) {
        m_versionIds.append(QString());
        m_versionNames.append(QString());
    }
    m_versionIds.back() = textOf(plugin, "VersionId");
    m_versionNames.back() = textOf(plugin, "VersionName");
}

bool clsPluginHandler::IsVersionListed(const QString& name) const {
    return m_versionNames.contains(name);
}

// The meter goes by reference: what the plug-in hands back is the meter
// object from then on. The one the handler built stays owned by it.
bool clsPluginHandler::qualifyPlugin(QObject* plugin) {
    QObject* const passed = m_meter.data();
    QVariantList args{fromObject(passed)};
    const QVariant result = plain(invoke(plugin, QStringLiteral("setMeterSpec"), args));
    QObject* const back = toObject(plain(args.value(0)));
    // Only an object different from the one passed replaces m_meter.
    if (back != passed)
        m_meter = back;
    // isFlagTrue decides acceptance from the unwrapped result.
    return isFlagTrue(result);
}

void clsPluginHandler::dropLastPlugin() {
    // Count and list shrink before KillMe, so the plug-in is gone from the handler even if KillMe
    // throws; it is deleted when last leaves scope.
    --m_pluginCount;
    std::unique_ptr<QObject> last = std::move(m_plugins.back());
    m_plugins.pop_back();
    try {
        invoke(last.get(), QStringLiteral("KillMe"));
    } catch (...) {
    }
}

void clsPluginHandler::placePlugin(QObject* plugin) {
    const QString tab = textOf(plugin, "TabName");
    frmTabs* form = m_tabForm;
    if (!form)
        raise(errnum::ObjectRequired, QStringLiteral("Object required: the tab form"));
    int found = 0;
    // The last tab with a matching caption wins; captions compare exactly, case included.
    for (int n = 1; n <= form->tabCount(); ++n)
        if (form->tabCaption(n) == tab)
            found = n;
    if (found == 0) {
        // The empty tab the form starts with gives way to the first named tab; panel 0 stays, so
        // the new tab 1 pairs with panel 1.
        if (form->tabCount() >= 1 && form->tabCaption(1).isEmpty())
            form->removeAllTabs();
        form->loadPanel();
        form->addTab(tab);
        // A panel and a tab are added together, so the new tab's number equals the highest panel
        // index.
        found = form->imgTabUBound();
    }
    // Draw gets the panel as an object; a missing panel raises SubscriptOutOfRange from panel().
    invoke(plugin, QStringLiteral("Draw"), {fromObject(panel(found))});
}

TabPanel* clsPluginHandler::panel(int index) const {
    TabPanel* p = m_tabForm ? m_tabForm->imgTab(index) : nullptr;
    if (!p)
        raise(errnum::SubscriptOutOfRange, QStringLiteral("Control array element doesn't exist"));
    return p;
}

void clsPluginHandler::UpdateTabs() {
    frmTabs* form = m_tabForm;
    if (!form)
        return;
    const int top = form->imgTabUBound();
    // Every panel above 0 is hidden first, so no other tab's panel stays visible.
    for (int i = 1; i <= top; ++i)
        form->imgTab(i)->hide();
    const int selected = form->selectedTab();
    // With no selection, or a selected tab beyond the panels, every panel stays hidden.
    if (top < 1 || selected < 1 || selected > top)
        return;
    TabPanel* p = form->imgTab(selected);
    p->show();
    p->raise();
    // The strip is sized to the form first, since a hidden form has not had its resize event, and
    // the panel is measured from the strip.
    form->layoutStrip();
    const QTabBar* strip = form->tabMain();
    p->setGeometry(0, twipsToPixels(PanelTopTwips),
                   strip->width() - twipsToPixels(PanelMarginTwips),
                   strip->height() - twipsToPixels(PanelTopTwips));
    p->show();
}

void clsPluginHandler::UpdatePlugins(bool) {
    frmTabs* form = m_tabForm;
    if (!form)
        return;
    // Refreshes every panel above 0, whether shown or not.
    for (int i = 1; i <= form->imgTabUBound(); ++i)
        form->imgTab(i)->Refresh();
}

void clsPluginHandler::KillMe() {
    {
        // The guard refuses a loadPlugins or a nested KillMe coming from a plug-in's own KillMe.
        const BusyGuard busy(m_busy);
        for (auto& plugin : m_plugins) {
            try {
                // Each plug-in is told KillMe and then deleted in turn; an error from one does not
                // stop the others.
                invoke(plugin.get(), QStringLiteral("KillMe"));
            } catch (...) {
            }
            plugin.reset();
        }
    }
    // Emptied outside the guard; this removes the null entries that reset left behind.
    m_plugins.clear();
    m_pluginCount = 0;
    // Deleting a null pointer does nothing, and the QPointer reads null once the form is gone.
    delete m_tabForm.data();
}

void clsPluginHandler::AddToSaveList(QObject* O) {
    // Unlike WriteLog and FileDialog, this call is made without first checking that the main class
    // has the member.
    invoke(m_mainClass.data(), QStringLiteral("AddSaveVariable"), {fromObject(O)});
}

void clsPluginHandler::SetStatus(qint16 Index, const QString& Text, const QString& Tooltip) {
    // The index is passed as a qint16 in its QVariant, keeping the contract's 16-bit type.
    invoke(m_mainClass.data(), QStringLiteral("SetStatusText"),
           {QVariant::fromValue(Index), Text, Tooltip});
}

// A main class without a log (a test's stand-in, an older window) drops it.
void clsPluginHandler::WriteLog(const QString& Text) {
    callMainExtension(QStringLiteral("WriteLog"), {Text});
}

QString clsPluginHandler::FileDialog(qint16 Save, const QString& Title, const QString& Filter,
                                     const QString& Folder) {
    // Save is passed on as the qint16 it arrived as; a main class without FileDialog returns a
    // null QVariant, which becomes an empty path.
    return callMainExtension(QStringLiteral("FileDialog"), {Save, Title, Filter, Folder})
        .toString();
}

QVariant clsPluginHandler::callMainExtension(const QString& member, QVariantList args) {
    // A missing main class or member gives a null QVariant instead of an error.
    if (!m_mainClass || !hasMember(fromObject(m_mainClass.data()), member))
        return QVariant();
    return invoke(m_mainClass.data(), member, args);
}

} // namespace orvo
