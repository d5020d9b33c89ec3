#include "app/GraphicalSession.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace orma {
namespace {

constexpr auto kNoSessionMessage =
    "ORMA Admin Consent kann nicht starten: Das Programm braucht eine grafische Sitzung (X11 oder "
    "Wayland), und es konnte keine öffnen. Starten Sie es in einer Desktop-Sitzung, oder setzen Sie "
    "DISPLAY bzw. WAYLAND_DISPLAY auf eine laufende Sitzung.";

struct TPlatformMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The handler is a plain function, so what it needs lives here, for the guard's life only.
QtMessageHandler previousHandler = nullptr;
std::vector<TPlatformMessage> platformMessages; // the platform plugin's words: they explain a failure

bool FromPlatformPlugin(const QMessageLogContext& context) {
    return context.category && QByteArray(context.category).startsWith("qt.qpa");
}

void Forward(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler)
        previousHandler(type, context, message);
}

[[noreturn]] void EndWithoutSession(const QString& fatal) {
    QByteArray text = QByteArray(kNoSessionMessage) + "\nDetails:\n";
    for (const TPlatformMessage& message : platformMessages)
        text += message.text.trimmed().toUtf8() + '\n';
    text += fatal.trimmed().toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    // Nothing has started yet that would need ending, and Qt would abort right after this handler.
    std::_Exit(1);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg)
        EndWithoutSession(message);
    if (FromPlatformPlugin(context))
        platformMessages.push_back({type, context.category, message});
    else
        Forward(type, context, message);
}

} // namespace

TGraphicalSessionGuard::TGraphicalSessionGuard() : previous_(qInstallMessageHandler(Handle)) {
    previousHandler = previous_;
}

TGraphicalSessionGuard::~TGraphicalSessionGuard() {
    qInstallMessageHandler(previous_);
    previousHandler = nullptr;
    // The session opened after all: what the platform plugin said goes where it would have gone.
    for (const TPlatformMessage& message : std::exchange(platformMessages, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previous_)
            previous_(message.type, context, message.text);
    }
}

} // namespace orma
