// orma-idp-simulator: serves the admin-consent page and the token endpoint on a loopback port.
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <exception>

namespace {

orma::TSimulatorSettings ParseSettings(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Stand-in for the Microsoft identity platform on 127.0.0.1: GET /{tenant}/adminconsent shows the "
        "consent page (buttons with ids \"accept\" and \"cancel\", a footer of links opening /terms and "
        "/privacy in new windows), POST /{tenant}/oauth2/v2.0/token "
        "answers client-credentials token requests.");
    parser.addHelpOption();
    const orma::TSimulatorSettings defaults;
    const QCommandLineOption port("port", "Loopback port to listen on (0: any free port).", "port",
                                  QString::number(defaults.port));
    const QCommandLineOption redirect("redirect", "Address the consent page redirects to.", "address",
                                      QString::fromStdString(defaults.redirectAddress));
    const QCommandLineOption tenant("tenant", "Tenant ID reported by an accepted consent.", "guid",
                                    QString::fromStdString(defaults.tenant));
    const QCommandLineOption clientId("client-id", "Client ID to accept (default: any).", "id");
    const QCommandLineOption clientSecret("client-secret", "Client secret the token endpoint accepts.",
                                          "secret", QString::fromStdString(defaults.clientSecret));
    const QCommandLineOption autoSubmit("auto-submit", "Press this button by script: accept or cancel.",
                                        "button");
    const QCommandLineOption autoSubmitDelay("auto-submit-delay",
                                             "Milliseconds before the button is pressed.", "ms",
                                             QString::number(defaults.autoSubmitDelayMs));
    parser.addOptions({port, redirect, tenant, clientId, clientSecret, autoSubmit, autoSubmitDelay});
    parser.process(app);

    bool portOk = false;
    const uint portValue = parser.value(port).toUInt(&portOk);
    bool delayOk = false;
    const int delayValue = parser.value(autoSubmitDelay).toInt(&delayOk);
    const QString button = parser.value(autoSubmit);
    if (!portOk || portValue > 65535)
        throw std::invalid_argument("--port needs a number from 0 to 65535");
    if (!delayOk || delayValue < 0)
        throw std::invalid_argument("--auto-submit-delay needs a number of milliseconds");
    if (!button.isEmpty() && button != "accept" && button != "cancel")
        throw std::invalid_argument("--auto-submit needs accept or cancel");

    orma::TSimulatorSettings settings;
    settings.port = static_cast<std::uint16_t>(portValue);
    settings.redirectAddress = parser.value(redirect).toStdString();
    settings.tenant = parser.value(tenant).toStdString();
    settings.clientId = parser.value(clientId).toStdString();
    settings.clientSecret = parser.value(clientSecret).toStdString();
    settings.autoSubmit = button.toStdString();
    settings.autoSubmitDelayMs = delayValue;
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the parser runs and outlive the simulator, which is declared inside the
    // try block and so is destroyed first.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("orma-idp-simulator");
    try {
        // Parsing happens inside the try block, so a bad option and a port that cannot be bound
        // both end in the handler below, with a message on stderr and exit code 1.
        orma::TIdentityPlatformSimulator simulator(ParseSettings(app));
        simulator.Start();
        // Printed after Start, when the real port is known; with --port 0 this line is how a
        // caller learns which one was chosen.
        std::printf("Identity-platform simulator listening on %s (tenant %s)\n",
                    simulator.BaseAddress().c_str(), simulator.Settings().tenant.c_str());
        // Output to a pipe or file is usually held in a buffer, and exec does not return while
        // serving, so without the flush a waiting parent process might not see the address.
        std::fflush(stdout);
        // Serves until the process is ended.
        return QCoreApplication::exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orma-idp-simulator: %s\n", e.what());
        return 1;
    }
}
