#include "pontis/transport_factory.h"

#include "platform/error.h"
#include "pontis/transports/simulator/simulator_transport.h"

namespace orvo {

namespace {

std::unique_ptr<Transport> makeSimulator(const PontisConfig& config, QString* error) {
    auto meter = std::make_shared<SimulatedMeter>();
    if (!config.profile.isEmpty()) {
        try {
            meter->loadProfile(config.resolve(config.profile));
        } catch (const Error& e) {
            *error = e.description();
            return nullptr;
        }
    }
    return std::make_unique<SimulatorTransport>(meter);
}

} // namespace

std::unique_ptr<Transport> makeTransport(const PontisConfig& config, const LinkSettings& settings,
                                         QString* error) {
    Q_UNUSED(settings);
    if (config.transport == QLatin1String("simulator"))
        return makeSimulator(config, error);
    *error = QStringLiteral("pontis.ini names an unknown transport \"%1\"").arg(config.transport);
    return nullptr;
}

} // namespace orvo
