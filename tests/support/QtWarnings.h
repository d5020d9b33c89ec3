#pragma once
// Collects Qt's warnings (qWarning, qCritical) while it lives, such as "QLayout: Attempting to add
// QLayout ... which already has a layout", so that a test can require that there were none.
#include <QStringList>
#include <QtGlobal>

namespace orma::test {

class TQtWarnings {
public:
    TQtWarnings();
    ~TQtWarnings();
    TQtWarnings(const TQtWarnings&) = delete;
    TQtWarnings& operator=(const TQtWarnings&) = delete;

    [[nodiscard]] const QStringList& Messages() const { return messages_; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList messages_;
    QtMessageHandler previous_;
};

} // namespace orma::test
