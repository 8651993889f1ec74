/*
 * Builds the transport that the configuration names. The simulator wraps a SimulatedMeter, loaded
 * from a profile when one is set. The serial transport opens a named device, or one found by
 * vendor and product ID. A configuration error is reported before anything is built. Each failure
 * returns null with a message in *error, and profile errors thrown as Error are turned into that
 * message rather than passed on.
 */
#include "pontis/transport_factory.h"

#include "platform/error.h"
#include "pontis/simulated_meter/profile_resolver.h"
#include "pontis/transports/serial/link_device_finder.h"
#include "pontis/transports/serial/serial_transport.h"
#include "pontis/transports/simulator/simulator_transport.h"

namespace orvo {

namespace {

std::unique_ptr<Transport> makeSimulator(const PontisConfig& config, QString* error) {
    // The meter is shared with the transport that serves it. Without a profile it stays the
    // built-in demo meter.
    auto meter = std::make_shared<SimulatedMeter>();
    if (!config.profile.isEmpty()) {
        try {
            loadProfileWithDefinitions(*meter, config.resolveProfile(), programDefinitionsFolder());
        } catch (const Error& e) {
            *error = e.description();
            return nullptr;
        }
    }
    return std::make_unique<SimulatorTransport>(meter);
}

std::unique_ptr<Transport> makeSerial(const PontisConfig& config, const LinkSettings& settings,
                                      QString* error) {
    // The rate and frame are checked before any device search. A bad line fails at once, with
    // parse's message in *error.
    const std::optional<SerialLine> line = SerialLine::parse(config.baudRate, config.line, error);
    if (!line)
        return nullptr;
    QString device;
    // "auto" in any case searches for the link device by vendor and product ID under the resolved
    // sysfs and device folders. Any other value is taken as a device path.
    if (config.device.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0) {
        device = config.resolve(config.device);
    } else {
        const LinkDeviceFinder finder(config.resolve(config.sysfsRoot),
                                      config.resolve(config.deviceFolder));
        const std::optional<QString> found =
            finder.find(settings.vendorId, settings.productId, error);
        if (!found)
            return nullptr;
        device = *found;
    }
    // This catches a device key left empty in the configuration.
    if (device.isEmpty()) {
        *error = QStringLiteral("pontis.ini names no serial device");
        return nullptr;
    }
    return SerialTransport::open(device, *line, settings, error);
}

} // namespace

std::unique_ptr<Transport> makeTransport(const PontisConfig& config, const LinkSettings& settings,
                                         QString* error) {
    if (!config.error.isEmpty()) {
        *error = config.error;
        return nullptr;
    }
    // Transport names are compared exactly, including case.
    if (config.transport == QLatin1String("simulator"))
        return makeSimulator(config, error);
    if (config.transport == QLatin1String("serial"))
        return makeSerial(config, settings, error);
    *error = QStringLiteral("pontis.ini names an unknown transport \"%1\"").arg(config.transport);
    return nullptr;
}

} // namespace orvo
