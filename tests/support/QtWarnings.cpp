#include "tests/support/QtWarnings.h"

namespace orma::test {
namespace {

TQtWarnings* gCollecting = nullptr;

} // namespace

TQtWarnings::TQtWarnings() : previous_(qInstallMessageHandler(&TQtWarnings::Handle)) {
    gCollecting = this;
}

TQtWarnings::~TQtWarnings() {
    gCollecting = nullptr;
    qInstallMessageHandler(previous_);
}

void TQtWarnings::Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The offscreen platform says this of every window whose size limits change; it is no fault.
    const bool platformNote = message.contains(QLatin1String("does not support propagateSizeHints"));
    if (gCollecting && (type == QtWarningMsg || type == QtCriticalMsg) && !platformNote)
        gCollecting->messages_.append(message);
    if (gCollecting && gCollecting->previous_)
        gCollecting->previous_(type, context, message);
}

} // namespace orma::test
